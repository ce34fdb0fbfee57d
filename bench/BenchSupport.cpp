#include "bench/BenchSupport.h"

#include "util/xml/Transcoding.h"

namespace qern::bench {

int runBenchmarks(int argc, char** argv) {
    // The plugin's own first use sets up the platform; the peers then share it, so every
    // parser of the run decodes with the same transcoding service.
    util::xml::setUpXmlPlatform();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace qern::bench
