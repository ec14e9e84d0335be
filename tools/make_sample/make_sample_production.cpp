// make-sample-production: writes the projects shipped with the player. A build tool, not part of
// the player.
//
//   make-sample-production --loading FILE
//       the loading screen project, text encoded (data/loading/loading.demo is its output);
//   make-sample-production --sample FILE [--music MUSIC] [--text]
//       the sample production, binary encoded unless --text; MUSIC must exist, and is stored
//       relative to the directory of FILE. The sample's models are written beside it, in
//       models/creature.kym, models/night-flight.kym and models/swimmer.kym of the directory of
//       FILE, in the same encoding.

#include "base/direct_file_system.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "gfx/binding/reference_driver.h"
#include "player/project/project.h"
#include "tools/make_sample/creature_model.h"
#include "tools/make_sample/night_flight.h"
#include "tools/make_sample/sample_projects.h"
#include "tools/make_sample/swimmer_model.h"
#include "tools/make_sample/vorbis_header_check.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

constexpr int textEncoding = 1;
constexpr int binaryEncoding = 0;

struct Options {
    std::string loading;
    std::string sample;
    std::string music;
    bool text = false;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void printUsage(std::ostream& out) {
    out << "usage: make-sample-production --loading FILE\n"
           "       make-sample-production --sample FILE [--music MUSIC] [--text]\n"
           "  --loading FILE  write the loading screen project (text encoding)\n"
           "  --sample FILE   write the sample production (binary encoding)\n"
           "  --music MUSIC   the Ogg Vorbis music of the sample production; it must exist\n"
           "  --text          write the sample production in the text encoding\n";
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw UsageError(argument + " needs a value");
            return argv[++i];
        };
        if (argument == "--loading") {
            options.loading = value();
        } else if (argument == "--sample") {
            options.sample = value();
        } else if (argument == "--music") {
            options.music = value();
        } else if (argument == "--text") {
            options.text = true;
        } else if (argument == "-h" || argument == "--help") {
            printUsage(std::cout);
            std::exit(0);
        } else {
            throw UsageError("unknown argument " + argument);
        }
    }
    if (options.loading.empty() == options.sample.empty())
        throw UsageError("give either --loading or --sample");
    if (!options.loading.empty() && (!options.music.empty() || options.text))
        throw UsageError("--music and --text belong to --sample");
    return options;
}

void writeLoading(const std::string& fileName) {
    Kyed::Project project;
    SampleProduction::buildLoadingProject(project);
    Kyen::DirectFileSystem fs;
    Kyed::Project::save(project, fileName, textEncoding, "", fs);
}

// A model of the sample, beside the project under the name the project's directory gives it.
void writeModel(const std::filesystem::path& fileName, const std::string& bytes) {
    std::filesystem::create_directories(fileName.parent_path());
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + fileName.string());
}

void writeSample(const Options& options) {
    std::string music;
    if (!options.music.empty()) {
        music = std::filesystem::absolute(options.music).lexically_normal().string();
        if (!std::filesystem::is_regular_file(music))
            throw std::runtime_error("no music file " + options.music);
        if (!SampleProduction::beginsOggVorbisStream(music))
            throw std::runtime_error("cannot decode the music " + options.music);
    }
    // Without a music opener the project keeps the music's name and opens nothing.
    Kyed::Project project;
    SampleProduction::buildSampleProject(project, music);
    // Stored names are relative to the project's own directory.
    const std::string target =
        std::filesystem::absolute(options.sample).lexically_normal().string();
    Kyen::DirectFileSystem fs;
    Kyed::Project::save(project, target, options.text ? textEncoding : binaryEncoding, "", fs);
    const std::filesystem::path directory = std::filesystem::path(target).parent_path();
    const auto encoding = options.text ? Kyed::Effect::Kym::KymEncoding::Text
                                       : Kyed::Effect::Kym::KymEncoding::Binary;
    writeModel(directory / SampleProduction::creatureModelFile,
               SampleProduction::buildCreatureModel(encoding));
    writeModel(directory / SampleProduction::nightFlightFile,
               SampleProduction::buildNightFlight(encoding));
    writeModel(directory / SampleProduction::swimmerModelFile,
               SampleProduction::buildSwimmerModel(encoding));
}

} // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parseOptions(argc, argv);
        // There is no GL context here: node creators and constructors that test features see
        // the driver the sample is played on in the tests.
        const Ky::ReferenceDriverPose referenceDriver;
        Kyed::Effect::installAllNodes();
        if (!options.loading.empty())
            writeLoading(options.loading);
        else
            writeSample(options);
        return 0;
    } catch (const UsageError& error) {
        std::cerr << "make-sample-production: " << error.what() << "\n";
        printUsage(std::cerr);
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "make-sample-production: " << error.what() << "\n";
        return 1;
    }
}
