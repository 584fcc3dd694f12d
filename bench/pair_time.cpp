// pellix_pair_time: times whole processes in turn, for bench/run.sh. The commands (two or more,
// split by --vs) are started one after the other, A B A B ..., RUNS rounds after WARMUP rounds
// that are not counted, so that a drift of the machine's speed during the call reaches every
// command alike; the ratio of A to each other command is taken round by round and its median
// printed. Wall time is a monotonic clock read around each start and reap; CPU is the user plus
// system time that the kernel accounts to the reaped child (threads included); peak is its
// maximum resident set, the same figure GNU time prints as %M.
//
//   pellix_pair_time [--runs N] [--warmup W] [--log FILE] [--clear DIR] [--cpu C] -- CMD_A ARG...
//                    [--vs CMD_B ARG...]...
//
// Each command runs with standard input empty and its output thrown away (or appended to
// --log FILE). --clear DIR empties DIR before each run, outside the timed span, so that the
// DATs the runs write do not pile up. --cpu C runs every command on processor C only: the child
// is bound to it before it starts the command, so that no program of its own (as taskset would
// be) adds its start to the command's time. Printed, one line each:
//   command K wall MEDIAN MIN MAX cpu MEDIAN MIN MAX peak_kb MAX
//   ratio K wall MEDIAN MIN MAX cpu MEDIAN MIN MAX        (A over command K, K >= 2)
// Exit status 0 when every run exited 0, 1 when one did not (it is named on standard error),
// 2 for unusable arguments.

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Options {
  int runs = 10;
  int warmup = 1;
  std::string log = "/dev/null";
  std::string clear;
  int cpu = -1;  // the processor every command runs on; -1: any
  std::vector<std::vector<std::string>> commands;
};

// One finished run of one command.
struct Run {
  double wall = 0;
  double cpu = 0;
  long peak_kb = 0;
  int status = 0;
};

// The figures of one command over the counted rounds.
struct Series {
  std::vector<double> wall;
  std::vector<double> cpu;
  long peak_kb = 0;
};

double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

double monotonic_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Starts `command` with standard input empty and both output streams on `log`, on processor
// `cpu` only unless it is -1, and waits for it.
Run run_once(const std::vector<std::string>& command, const std::string& log, int cpu) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  Run run;
  const double start = monotonic_seconds();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("pellix_pair_time: fork");
    std::exit(1);
  }
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
    if (cpu >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(125);
    }
    close(in);
    close(out);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("pellix_pair_time: wait4");
      std::exit(1);
    }
  }
  run.wall = monotonic_seconds() - start;
  run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peak_kb = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Removes what `folder` holds, leaving the folder itself.
void clear_folder(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::filesystem::remove_all(entry.path(), error);
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void print_spread(const char* label, const std::vector<double>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::printf(" %s %.6f %.6f %.6f", label, median(values), *low, *high);
}

int usage() {
  std::fprintf(stderr,
               "usage: pellix_pair_time [--runs N] [--warmup W] [--log FILE] [--clear DIR] [--cpu C] -- CMD_A ARG... "
               "[--vs CMD_B ARG...]...\n");
  return 2;
}

bool parse(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (arg == "--runs") options.runs = std::atoi(value);
    else if (arg == "--warmup") options.warmup = std::atoi(value);
    else if (arg == "--log") options.log = value;
    else if (arg == "--clear") options.clear = value;
    else if (arg == "--cpu") options.cpu = std::atoi(value);
    else return false;
  }
  if (i >= argc || options.runs < 1 || options.warmup < 0 || options.cpu < -1 || options.cpu >= CPU_SETSIZE)
    return false;
  options.commands.emplace_back();
  for (++i; i < argc; ++i) {
    if (std::strcmp(argv[i], "--vs") == 0) options.commands.emplace_back();
    else options.commands.back().push_back(argv[i]);
  }
  return std::none_of(options.commands.begin(), options.commands.end(),
                      [](const std::vector<std::string>& command) { return command.empty(); });
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) return usage();
  const std::size_t count = options.commands.size();
  std::vector<Series> series(count);
  std::vector<std::vector<double>> wall_ratios(count);
  std::vector<std::vector<double>> cpu_ratios(count);
  bool failed = false;
  for (int round = 0; round < options.warmup + options.runs; ++round) {
    std::vector<Run> runs;
    for (std::size_t k = 0; k < count; ++k) {
      if (!options.clear.empty()) clear_folder(options.clear);
      runs.push_back(run_once(options.commands[k], options.log, options.cpu));
      if (runs.back().status != 0) {
        std::fprintf(stderr, "pellix_pair_time: %s exited with status %d\n", options.commands[k][0].c_str(),
                     runs.back().status);
        failed = true;
      }
    }
    if (round < options.warmup) continue;
    for (std::size_t k = 0; k < count; ++k) {
      series[k].wall.push_back(runs[k].wall);
      series[k].cpu.push_back(runs[k].cpu);
      series[k].peak_kb = std::max(series[k].peak_kb, runs[k].peak_kb);
      if (k == 0) continue;
      wall_ratios[k].push_back(runs[k].wall > 0 ? runs[0].wall / runs[k].wall : 0);
      cpu_ratios[k].push_back(runs[k].cpu > 0 ? runs[0].cpu / runs[k].cpu : 0);
    }
  }
  for (std::size_t k = 0; k < count; ++k) {
    std::printf("command %zu", k + 1);
    print_spread("wall", series[k].wall);
    print_spread("cpu", series[k].cpu);
    std::printf(" peak_kb %ld\n", series[k].peak_kb);
  }
  for (std::size_t k = 1; k < count; ++k) {
    std::printf("ratio %zu", k + 1);
    print_spread("wall", wall_ratios[k]);
    print_spread("cpu", cpu_ratios[k]);
    std::printf("\n");
  }
  return failed ? 1 : 0;
}
