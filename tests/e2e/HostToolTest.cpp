// Runs the qern-host tool as a user does and checks what it prints and answers.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (const char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ToolRun runTool(const std::vector<std::string>& args) {
    // CTest runs tests in parallel processes: each run gets files of its own.
    static int runs = 0;
    const std::string base = ::testing::TempDir() + "qern-host-run-" + std::to_string(::getpid()) +
                             "-" + std::to_string(++runs);
    std::string command = quoted(QERN_HOST_PATH);
    for (const auto& arg : args)
        command += " " + quoted(arg);
    command += " >" + base + ".out 2>" + base + ".err";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(base + ".out"), slurp(base + ".err")};
}

std::string writeTemp(const std::string& name, const std::string& content) {
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

TEST(HostToolTest, InfoPrintsVersionsFactoriesAndProperties) {
    const ToolRun run = runTool({"info"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "product version: 23, 2, 6, 0\n"
              "file version: 2015, 11, 8, 0\n"
              "interface version: 22.0.0.0\n"
              "plugin types: 2\n"
              "factory: 4 qern_plugin_get_processing_info_service KovaroDatenbereitstellung\n"
              "factory: 2 qern_plugin_get_kovarodataprocessing_service KovaroDatenbereitstellung\n"
              "factory: 1 qern_plugin_get_selectlistservice_kovarodatenbereitstellung "
              "KovaroDatenbereitstellung\n"
              "factory: 7 qern_plugin_get_schema_resolver_service_datenbereitstellung "
              "KovaroDatenbereitstellung\n"
              "property: allowAuthenticatedOfflineTransmission=true\n"
              "property: allowAuthenticatedTransmission=true\n"
              "property: allowNonAuthenticatedTransmission=true\n"
              "property: allowPartialAuthenticatedOfflineTransmission=true\n"
              "property: allowPartialAuthenticatedTransmission=true\n"
              "property: allowPrinting=false\n"
              "property: allowPruefeHinweise=true\n"
              "property: allowQernCheckXml=false\n"
              "property: isBetaVersion=false\n"
              "property: verfahren=KovaroDatenbereitstellung\n");
}

TEST(HostToolTest, HelpAndVersion) {
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: qern-host [--plugin FILE] info\n", 0), 0u) << help.out;
    const ToolRun version = runTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "qern-host 23.2.6\n");
}

TEST(HostToolTest, UsageErrorsAndUnreadableFilesExitWithTwo) {
    const std::string badTable = writeTemp("bad-land-table.csv", "# x\n28;08\n");
    const struct {
        std::vector<std::string> args;
        std::string firstLine;
    } cases[] = {
        {{}, "qern-host: no command given"},
        {{"frobnicate"}, "qern-host: unknown command frobnicate"},
        {{"--verbose", "info"}, "qern-host: unknown option --verbose"},
        {{"info", "extra"}, "qern-host: info takes no operands"},
        {{"send"}, "qern-host: send wants at least one payload file"},
        {{"--plugin"}, "qern-host: --plugin wants a value"},
        {{"--setting", "validieren.fehler_max=abc", "send", "x"},
         "qern-host: --setting validieren.fehler_max: \"abc\" is not a 32-bit integer"},
        {{"--setting", "=5", "send", "x"}, "qern-host: --setting wants KEY=INT, not \"=5\""},
        {{"--setting", "k=2147483648", "send", "x"},
         "qern-host: --setting k: \"2147483648\" is not a 32-bit integer"},
        {{"send", "no/such/payload.xml"},
         "qern-host: no/such/payload.xml: No such file or directory"},
        {{"--land-table", badTable, "send", badTable},
         "qern-host: bad Land table: " + badTable +
             ":2: expected NUMBER;RECIPIENT;NAME, found 2 field(s)"},
        {{"--land-table", "no/such/table.csv", "send", badTable},
         "qern-host: bad Land table: no/such/table.csv: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
        EXPECT_EQ(run.out, "");
    }
}

TEST(HostToolTest, APluginThatCantBeLoadedExitsWithThree) {
    const ToolRun missing = runTool({"--plugin", "no/such/plugin.so", "info"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err.rfind("qern-host: cannot load plugin no/such/plugin.so: ", 0), 0u)
        << missing.err;

    // A loadable library that is not a plugin.
    const ToolRun foreign = runTool({"--plugin", QERN_PLUGIN2_PATH, "info"});
    EXPECT_EQ(foreign.status, 3);
    EXPECT_EQ(foreign.err, std::string("qern-host: plugin ") + QERN_PLUGIN2_PATH +
                               " lacks the entry point qern_plugin2_initialize\n");
}

}  // namespace
