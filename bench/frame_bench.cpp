// Frame cost of the stage in a real 1248 × 702 window: update and draw with 0, 10 and 50
// plates at rest, half of them across the slit, each frame ending with glFinish; 10 plates
// with one hovered, for the cost of the outline pass; and 10 and 50 plates that all move
// every frame, pushed along loops as a user drags them, so that nothing of the canvas can be
// kept from one frame to the next. The sky box, the glass slab, and fire and smoke on the
// crossed slit rows are all in place.
//
// The stage stays in the info view it starts in, turning by itself, unless a case asks for
// the plain view (plain:1): the info view closed and the scene at rest, as while a user
// pushes plates, which only the plain view lets them do.
//
// The window is the kit's own (ofSetupOpenGL), so ofGetWidth and ofGetHeight answer as in
// the program; the benchmark then turns the kit's loop itself, one frame per iteration.
//
// Step shares: after the timed frames the benchmark runs as many frames again through the
// stage's own lists of steps (testApp::updateSteps and drawSteps, the lists update and draw
// run), timing each step with glFinish after it, so that the software renderer's work lands
// in the step that queued it. "kit" is what the kit's loop does around them: events, the
// clear and the swap.
//
// Two cores: each BM_FrameOnTwoCores case runs its BM_Frame case in a child process of this
// program, held to the first two processors it may use, with Mesa's renderer told to use two
// threads (LP_NUM_THREADS=2), and reports the child's figures. Both run by default;
// --benchmark_filter=OnTwoCores runs only them.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "BenchStage.h"

namespace {
using namespace bench;

constexpr int kFrames = 600;
constexpr int kWarmUp = 30;

// Every plate held a little off its centre and pushed one step a frame along a loop around
// where it lay, as a user's drags arrive between frames: it moves, turns a little and bends.
class PlatePusher {
public:
  PlatePusher(testApp& app, bool active) : app(app) {
    if (!active) return;
    for (ImageSet& entry : app.plates) {
      ofVec2f grab = entry.plate.platePos + ofVec2f(30, 20);
      entry.grabbed = true;
      entry.plate.drag(grab.x, grab.y, true);
      grabs.push_back(grab);
    }
  }

  void push() {
    for (size_t i = 0; i < grabs.size(); ++i) {
      float t = step * 0.026f + static_cast<float>(i);
      ofVec2f to = grabs[i] + ofVec2f(60 * std::sin(t), 40 * std::sin(2 * t));
      app.plates[i].plate.drag(to.x, to.y, true);
    }
    ++step;
  }

private:
  testApp& app;
  std::vector<ofVec2f> grabs;
  int step = 0;
};

double peakResidentMiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Milliseconds spent in each step of the stage's lists, and in the kit around them.
struct StepTimes {
  std::vector<double> update = std::vector<double>(testApp::updateSteps.size());
  std::vector<double> draw = std::vector<double>(testApp::drawSteps.size());
  double kit = 0;

  double total() const {
    double sum = kit;
    for (double ms : update) sum += ms;
    for (double ms : draw) sum += ms;
    return sum;
  }
};

void runTimed(testApp& app, const std::vector<testApp::FrameStep>& steps, std::vector<double>& spent) {
  for (size_t i = 0; i < steps.size(); ++i) {
    Clock::time_point start = Clock::now();
    (app.*steps[i].run)();
    glFinish();
    spent[i] += millisSince(start);
  }
}

// One frame as the kit's loop turns it, with each of the stage's steps timed.
void timedFrame(testApp& app, PlatePusher& pusher, StepTimes& times) {
  Clock::time_point start = Clock::now();
  pollEvents();
  pusher.push();
  times.kit += millisSince(start);
  runTimed(app, testApp::updateSteps, times.update);
  start = Clock::now();
  clearWindow();
  times.kit += millisSince(start);
  runTimed(app, testApp::drawSteps, times.draw);
  start = Clock::now();
  swapWindow();
  times.kit += millisSince(start);
}

// A step's name as a counter's: "canvas render" becomes "canvas_render_pct".
std::string counterName(const char* name) {
  std::string counter;
  for (const char* c = name; *c; ++c) counter += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return counter + "_pct";
}

void printShares(benchmark::State& state, const char* title, const std::vector<testApp::FrameStep>& steps,
                 const std::vector<double>& spent, double total) {
  std::printf("  %s:", title);
  for (size_t i = 0; i < steps.size(); ++i) {
    const double share = 100.0 * spent[i] / total;
    state.counters[counterName(steps[i].name)] = share;
    std::printf("%s %s %.1f%%", i ? "," : "", steps[i].name, share);
  }
  std::printf("\n");
}

void BM_Frame(benchmark::State& state) {
  std::string failure;
  testApp* app = startStage(failure);
  if (!app) {
    state.SkipWithError(failure.c_str());
    return;
  }
  app->plates = makePlates(static_cast<int>(state.range(0)), state.range(1) != 0);
  const bool plain = state.range(3) != 0;
  if (plain) app->viewState = 1;
  PlatePusher pusher(*app, state.range(2) != 0);

  for (int i = 0; i < kWarmUp; ++i) {
    pusher.push();
    frame(*app);
  }
  std::vector<double> frames;
  frames.reserve(kFrames);
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    pusher.push();
    frame(*app);
    double ms = millisSince(start);
    frames.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }

  StepTimes times;
  for (int i = 0; i < kFrames; ++i) timedFrame(*app, pusher, times);
  const double total = times.total();

  const double median = percentile(frames, 0.5), p95 = percentile(frames, 0.95), peak = peakResidentMiB();
  state.counters["median_ms"] = median;
  state.counters["p95_ms"] = p95;
  state.counters["peak_rss_MiB"] = peak;
  std::printf("%lld plates%s%s%s (%zu kept): frame median %.2f ms, p95 %.2f ms; peak resident %.1f MiB\n",
              static_cast<long long>(state.range(0)), state.range(1) ? ", one hovered" : "",
              state.range(2) ? " moving" : "", plain ? ", plain view" : "", app->plates.size(), median, p95, peak);
  std::printf("  shares of the timed frames (mean %.2f ms; %zu smoke particles alive):\n", total / kFrames,
              app->smokeSystem.particles.size());
  printShares(state, "update", testApp::updateSteps, times.update, total);
  printShares(state, "draw", testApp::drawSteps, times.draw, total);
  state.counters["kit_pct"] = 100.0 * times.kit / total;
  std::printf("  kit: events (the pushes included), clear and swap %.1f%%\n", 100.0 * times.kit / total);
  std::fflush(stdout);
  stopStage(app);
}

// The first two processors this process may run on; false when it may use fewer.
bool firstTwoProcessors(cpu_set_t& two) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  CPU_ZERO(&two);
  int found = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, &two);
    ++found;
  }
  return found == 2;
}

// The output of this program run with one argument, on two processors with two renderer
// threads; empty with why not in failure.
std::string runOnTwoCores(const std::string& argument, std::string& failure) {
  cpu_set_t two;
  if (!firstTwoProcessors(two)) {
    failure = "fewer than two processors";
    return "";
  }
  int out[2];
  if (pipe(out) != 0) {
    failure = "no pipe";
    return "";
  }
  // Everything the child needs is made before the fork: it only calls exec.
  std::vector<std::string> environment = {"LP_NUM_THREADS=2"};
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "LP_NUM_THREADS=", 15) != 0) environment.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", arg = argument;
  char* argv[] = {self.data(), arg.data(), nullptr};
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    sched_setaffinity(0, sizeof two, &two);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  close(out[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    failure = "the two-core run failed";
  }
  return output;
}

// The figure after label in the child's summary line, or a negative number.
double figureAfter(const std::string& output, const char* label) {
  size_t at = output.find(label);
  return at == std::string::npos ? -1 : std::atof(output.c_str() + at + std::strlen(label));
}

void BM_FrameOnTwoCores(benchmark::State& state) {
  const std::string filter = "--benchmark_filter=^BM_Frame/plates:" + std::to_string(state.range(0)) +
                             "/hovered:" + std::to_string(state.range(1)) + "/moving:" +
                             std::to_string(state.range(2)) + "/plain:" + std::to_string(state.range(3)) + "/";
  std::string failure;
  const std::string output = runOnTwoCores(filter, failure);
  const double median = figureAfter(output, "frame median "), p95 = figureAfter(output, "p95 ");
  if (failure.empty() && (median < 0 || p95 < 0)) failure = "no figures from the two-core run";
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(median / 1000.0);
  state.counters["median_ms"] = median;
  state.counters["p95_ms"] = p95;
  // The child's own lines, each marked as coming from two cores.
  for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = output.substr(start, end - start);
    // Its table and the kit's log lines, which this run prints itself, are left out.
    if (line.rfind("BM_", 0) == 0 || line.rfind("Benchmark", 0) == 0 || line.rfind("[", 0) == 0 ||
        line.find_first_not_of(" -") == std::string::npos) {
      continue;
    }
    if (!line.empty() && line[0] != ' ') std::printf("on 2 cores: ");
    std::printf("%s\n", line.c_str());
  }
  std::fflush(stdout);
}
}  // namespace

BENCHMARK(BM_Frame)
    ->ArgNames({"plates", "hovered", "moving", "plain"})
    ->Args({0, 0, 0, 0})
    ->Args({10, 0, 0, 0})
    ->Args({50, 0, 0, 0})
    ->Args({10, 1, 0, 0})
    ->Args({10, 0, 1, 0})
    ->Args({50, 0, 1, 0})
    ->Args({10, 0, 0, 1})
    ->Args({10, 0, 1, 1})
    ->Args({50, 0, 1, 1})
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FrameOnTwoCores)
    ->ArgNames({"plates", "hovered", "moving", "plain"})
    ->Args({10, 0, 0, 0})
    ->Args({10, 0, 1, 0})
    ->Args({10, 0, 0, 1})
    ->Args({10, 0, 1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
