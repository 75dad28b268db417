// One discovery pass over the process table (it runs every 5 seconds for the life of the program): a table of a
// few hundred processes, with and without the client among them, and this machine's own /proc.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lcu/discovery.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tavrix;

void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A process table of `n` ordinary processes, plus the client as the last one when asked for.
class ProcTable {
public:
    ProcTable(int n, bool client) {
        char tmpl[] = "/tmp/tavrix-bench-proc-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        install_ = root_ / "install" / "League of Legends";
        fs::create_directories(install_);
        write(install_ / "lockfile", "LeagueClient:4321:50123:pw:https");
        const std::string env = std::string("PATH=/usr/bin\0HOME=/home/u\0LANG=C.UTF-8\0", 40);
        for (int i = 0; i < n; ++i) {
            const fs::path dir = root_ / std::to_string(1000 + i);
            std::string cmdline = i % 3 == 0 ? std::string("/usr/lib/firefox/firefox\0-contentproc\0-childID\0") +
                                                   std::to_string(i) + '\0' + std::string(300, 'x') + '\0'
                                 : i % 3 == 1 ? std::string("/usr/bin/bash\0--login\0", 22)
                                              : std::string("[kworker]\0", 10);
            write(dir / "cmdline", cmdline);
            write(dir / "environ", env);
            write(dir / "status", "Name:\tx\n");
        }
        for (const char* entry : {"self", "thread-self", "cpuinfo", "meminfo", "sys", "net"})
            fs::create_directories(root_ / entry);
        if (client) {
            write(root_ / std::to_string(1000 + n) / "cmdline",
                  std::string("LeagueClientUx.exe\0--install-directory=", 39) + install_.string() +
                      std::string("\0--region=EUW1\0--app-port=50123\0", 32));
            write(root_ / std::to_string(1000 + n) / "environ", env);
        }
    }
    ~ProcTable() { fs::remove_all(root_); }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
    fs::path install_;
};

void BM_ProbeNoClient(benchmark::State& s) {
    ProcTable table(static_cast<int>(s.range(0)), false);
    lcu::ProbeOptions o;
    o.proc_root = table.root();
    for (auto _ : s) benchmark::DoNotOptimize(lcu::probe_league_client(o));
}
BENCHMARK(BM_ProbeNoClient)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);

// The probe and the lockfile read of a pass that finds the client.
void BM_ProbeWithClient(benchmark::State& s) {
    ProcTable table(static_cast<int>(s.range(0)), true);
    lcu::ProbeOptions o;
    o.proc_root = table.root();
    for (auto _ : s) {
        auto found = lcu::probe_league_client(o);
        if (!found) s.SkipWithError("client not found");
        benchmark::DoNotOptimize(lcu::read_lockfile(found->install_directory));
    }
}
BENCHMARK(BM_ProbeWithClient)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_ProbeThisMachine(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(lcu::probe_league_client());
}
BENCHMARK(BM_ProbeThisMachine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
