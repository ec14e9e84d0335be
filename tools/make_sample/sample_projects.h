#pragma once
// The two projects shipped with the player: the loading screen that is built into the program
// and the sample production packed into data.ky. Both fill a freshly constructed project; the
// node registry must hold the node families (installAllNodes) before they are called.

#include <cstdint>
#include <string>
#include <vector>

namespace Kyed {
class Project;
}

namespace SampleProduction {

// The loading project's length: exactly the part the loading screen shows, so there is no outro.
constexpr std::uint64_t loadingLengthMs = 60000;

// The sample production's length, which its music matches.
constexpr std::uint64_t sampleLengthMs = 132000;

// A progress bar on black whose fraction rises from 0 to 1 over the 60 seconds.
void buildLoadingProject(Kyed::Project& project);

// The sample production: scenes of six seconds on a channel of scenes and the song's
// progress on an overlay channel, 16:9, playing musicFile (an absolute path or a path from the
// working directory, opened from the host's files with the project's music opener; empty for
// none; a file that cannot be opened leaves the project without music) from time 0.
void buildSampleProject(Kyed::Project& project, const std::string& musicFile);

// The node type keys the sample production is made of, in a fixed order.
const std::vector<std::string>& sampleNodeKeys();

} // namespace SampleProduction
