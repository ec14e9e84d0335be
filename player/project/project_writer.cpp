// Writing a Project as a KYED project file.
//
// The whole file is written into memory first. The target is replaced only when that succeeded:
// on the host's file system through a temporary file beside it that is renamed over the target
// once it is complete, elsewhere by writing the finished bytes in one go. A save that fails
// therefore leaves the previous file as it was.

#include "player/project/project.h"

#include "base/demo_writer.h"
#include "base/direct_file_system.h"
#include "base/file_system.h"
#include "base/paths.h"
#include "effect/core/graph/input.h"
#include "effect/core/graph/node.h"
#include "effect/core/streams/sink.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/project_graph_walks.h"

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace Kyed {

namespace {

constexpr std::uint32_t fileVersion = 3;

// Every node of the effects' graphs, in pre-order per root (links not followed), each once.
std::vector<Effect::Node*> collectNodes(const Project& project) {
    std::vector<Effect::Node*> nodes;
    std::unordered_set<Effect::Node*> seen;
    for (const auto& effect : project.effects()) {
        for (const auto& root : effect->roots())
            appendPreOrder(root->node(), false, seen, nodes);
    }
    return nodes;
}

void writeConnections(DemoWriter& writer, Effect::Node* node) {
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < node->inputCount(); ++i)
        count += node->input(i)->connectedSinkCount();
    writer.write(count);
    if (count == 0)
        return;
    writer.writeRef(node);
    for (std::uint32_t i = 0; i < node->inputCount(); ++i) {
        Effect::Input* input = node->input(i);
        for (std::uint32_t j = 0; j < input->sinkCount(); ++j) {
            Effect::Node* source = input->sink(j)->source();
            if (source == nullptr)
                continue;
            writer.write(i);
            writer.write(j);
            writer.writeRef(source);
        }
    }
}

void writeProject(std::ostream& out, const Project& project, bool text,
                  const std::string& basePath) {
    out.write("KYED", 4);
    out.put(text ? 'a' : 'b');
    DemoWriter writer(out, basePath);
    writer.setObjectIds(true);
    writer.setTextMode(text);

    writer.write(fileVersion);
    writer.write(writer.version());
    writer.write(project.aspectWidth());
    writer.write(project.aspectHeight());
    writer.write(project.headerWordA());
    writer.write(project.headerWordB());
    writer.write(project.headerOffset());
    writer.write(project.lengthMs());
    writer.write(project.musicStartMs());
    writer.write(project.headerSpan());
    const std::string& music = project.musicFile();
    writer.writeString(music.empty() ? std::string() : relativePath(music, basePath));

    const std::vector<Effect::Node*> nodes = collectNodes(project);
    writer.write(static_cast<std::uint32_t>(nodes.size()));
    for (Effect::Node* node : nodes) {
        writer.writeRef(node);
        writer.writeString(node->typeKey());
        node->writeHeader(writer);
    }
    for (Effect::Node* node : nodes)
        writeConnections(writer, node);

    std::vector<Effect::Node*> links;
    for (Effect::Node* node : nodes) {
        if (node->isLink() && node->linkedNode() != nullptr)
            links.push_back(node);
    }
    writer.write(static_cast<std::uint32_t>(links.size()));
    for (Effect::Node* link : links) {
        writer.writeRef(link);
        writer.writeRef(link->linkedNode());
    }

    writer.write(static_cast<std::uint32_t>(project.effects().size()));
    for (const auto& effect : project.effects()) {
        writer.writeRef(effect.get());
        effect->write(writer);
    }
    writer.write(static_cast<std::uint32_t>(project.channels().size()));
    for (const auto& channel : project.channels())
        channel->write(writer);
}

void removeQuietly(const std::string& name) {
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
}

// Puts bytes into fileName: on the host's files through a temporary file renamed over the
// target, elsewhere directly.
void commit(const std::string& bytes, const std::string& fileName, Kyen::FileSystem& fs) {
    const bool host = dynamic_cast<Kyen::DirectFileSystem*>(&fs) != nullptr;
    const std::string target = host ? fileName + ".saving" : fileName;
    std::unique_ptr<std::ostream> out = fs.openWrite(target.c_str());
    if (out == nullptr)
        throw std::runtime_error("file open failed");
    out->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out->flush();
    const bool written = static_cast<bool>(*out);
    out.reset(); // closes the file
    if (!written) {
        if (host)
            removeQuietly(target);
        throw std::runtime_error("stream error");
    }
    if (host) {
        std::error_code error;
        std::filesystem::rename(target, fileName, error);
        if (error) {
            removeQuietly(target);
            throw std::runtime_error("file open failed");
        }
    }
}

} // namespace

void Project::save(Project& project, const std::string& fileName, int format,
                   const std::string& basePath, Kyen::FileSystem& fs) {
    const bool text = format == 1;
    std::string base = basePath;
    if (base.empty())
        base = parentPath(project.fileName_.empty() ? fileName : project.fileName_);

    std::ostringstream out;
    writeProject(out, project, text, base);
    if (!out)
        throw std::runtime_error("stream error");
    commit(out.str(), fileName, fs);

    project.fileName_ = fileName;
    project.textFormat_ = text ? 1 : 0;
}

} // namespace Kyed
