// Call sequences of the nested section writer. A call either fails, exactly when it
// would open a fifth level or close a section that is not open, and then leaves the text
// as it was, or only appends to it. A writer fed pairs alone gives the form the host
// splits: FS, then per pair GS name GS value GS FS.

#include "FuzzSupport.h"

#include "util/InfoSeparatorWriter.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

constexpr char tooDeep[] = "Falschbedienung. Zu viele Hierarchie-Ebenen.";
constexpr char notOpen[] = "Falschbedienung. Vor Ende kein Bereich gestartet.";

template <typename Call>
bool refused(Call call, const char* message) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        QERN_FUZZ_CHECK(std::string(e.what()) == message);
        return true;
    }
    return false;
}

bool holdsSeparators(const std::string& text) {
    return text.find_first_of("\x1C\x1D\x1E\x1F") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    qern::fuzz::FuzzInput input(data, size);
    qern::util::InfoSeparatorWriter writer;
    int level = 0;
    bool pairsOnly = true;
    std::string pairs = "\x1C";
    while (!input.empty()) {
        const std::string before = writer.text();
        switch (input.byte() % 4) {
            case 0:
                QERN_FUZZ_CHECK(refused([&] { writer.beginSection(); }, tooDeep) == (level == 3));
                if (level < 3) ++level;
                pairsOnly = false;
                break;
            case 1:
                QERN_FUZZ_CHECK(refused([&] { writer.endSection(); }, notOpen) == (level == 0));
                if (level > 0) --level;
                pairsOnly = false;
                break;
            case 2:
                writer.addField(input.text(16));
                pairsOnly = false;
                break;
            case 3: {
                const std::string name = input.text(16);
                const std::string value = input.text(16);
                QERN_FUZZ_CHECK(refused([&] { writer.addPair(name, value); }, tooDeep) ==
                                (level == 3));
                if (holdsSeparators(name) || holdsSeparators(value)) pairsOnly = false;
                pairs += "\x1D" + name + "\x1D" + value + "\x1D\x1C";
                break;
            }
        }
        const std::string after = writer.text();
        QERN_FUZZ_CHECK(after.compare(0, before.size(), before) == 0);
        QERN_FUZZ_CHECK(after.empty() || after[0] == '\x1C');
    }
    if (pairsOnly && !writer.text().empty()) QERN_FUZZ_CHECK(writer.text() == pairs);
    return 0;
}
