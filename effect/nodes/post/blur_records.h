#pragma once
// Reading the records of older layouts of the blur nodes: properties by index ranges, each read
// followed by the stream check, and the bool that records of version 0 carry after the alpha flag
// (read and dropped).

#include <cstdint>

namespace Kyed {
class DemoReader;
}

namespace Kyed::Effect {

class Node;

namespace BlurRecords {

// Static properties first to last (inclusive).
void readStatic(Node& node, DemoReader& reader, std::uint32_t first, std::uint32_t last);
// Dynamic properties first to last (inclusive).
void readDynamic(Node& node, DemoReader& reader, std::uint32_t first, std::uint32_t last);
// One bool property record that older layouts carry and the nodes no longer use: read and
// dropped.
void readDroppedBool(DemoReader& reader);
// What every older blur record starts with: static property 0, the dropped bool of version 0,
// then static property 1.
void readHead(Node& node, DemoReader& reader, std::uint16_t version);

} // namespace BlurRecords

} // namespace Kyed::Effect
