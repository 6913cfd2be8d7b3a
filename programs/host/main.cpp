// ombrelin-host: serves the library over HTTP until it is told to stop.

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <CLI/CLI.hpp>

#include "host/server.h"
#include "ombrelin/ombrelin.h"

namespace ombrelin::host {
namespace {

struct Options {
  std::filesystem::path Data;
  bool Verbose = false;
  ServerOptions Server;
};

void Describe(CLI::App& program, Options& options) {
  ServerOptions& server = options.Server;
  program.option_defaults()->always_capture_default();
  program.add_option("--data", options.Data, "The data folder that `ombrelin-admin init` made")->required();
  program.add_option("--listen", server.Listen, "IP address and port; port 0 takes a free one");
  auto* certificate = program.add_option("--tls-cert", server.TlsCertificate, "Serve HTTPS with this PEM chain");
  certificate->needs(program.add_option("--tls-key", server.TlsKey, "Its private key")->needs(certificate));
  program.add_option("--max-header-size", server.MaxHeaderSize, "In bytes")->check(CLI::Range(1 << 8, 1 << 20));
  program.add_option("--max-body-size", server.MaxBodySize, "In bytes")->check(CLI::Range(0, 1 << 30));
  program
      .add_option("--max-body-before-login", server.MaxBodyBeforeLogin, "In bytes; a larger body waits for its login")
      ->check(CLI::Range(0, 1 << 30));
  program
      .add_option("--header-timeout", server.HeaderSeconds,
                  "In seconds, for a new connection's first header; less as the host fills, down to a tenth when full")
      ->check(CLI::Range(1, 3600));
  program.add_option("--request-timeout", server.RequestSeconds, "In seconds, for a request to arrive whole")
      ->check(CLI::Range(1, 3600));
  program
      .add_option("--min-upload-rate", server.MinUploadRate,
                  "In bytes per second; each such many bytes of a request give it a second more to arrive")
      ->check(CLI::Range(1, 1 << 30));
  program
      .add_option("--idle-timeout", server.IdleSeconds,
                  "In seconds, for each piece of an answer to leave, and for the next request on a connection to begin")
      ->check(CLI::Range(1, 3600));
  program
      .add_option("--max-connections", server.MaxConnections,
                  "Open at once; fewer where the descriptors would not last. When full, the oldest that no login "
                  "vouches for makes room")
      ->check(CLI::Range(1, 1 << 20));
  program
      .add_option("--max-connections-per-address", server.MaxConnectionsPerAddress,
                  "Open at once from one client address; 0 for no cap of its own. Not below the users behind one "
                  "reverse proxy or NAT")
      ->check(CLI::Range(0, 1 << 20));
  program
      .add_option("--workers", server.Workers,
                  "Requests worked on at once, besides a few that the network's threads answer themselves")
      ->check(CLI::Range(1, 1024));
  program.add_flag("--verbose", options.Verbose, "Show what the library prints");
}

void PointLibraryAt(const std::filesystem::path& data) {
  const std::filesystem::path settings = data / "settings.toml";
  if (!std::filesystem::is_regular_file(settings)) {
    throw std::runtime_error(data.string() + " is not a data folder: make one with `ombrelin-admin --data DIR init`");
  }
  setenv("OMBRELIN_SETTINGS", settings.c_str(), 1);
}

// Every parked phone holds a descriptor. Returns how many the process may hold.
rlim_t RaiseDescriptorLimit() {
  rlimit limit = {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return RLIM_INFINITY;
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

// A connection that could not be accepted for want of a descriptor would wait where no stranger can make room for
// it, so the cap leaves the library the descriptors for its files: an eighth, and at least 256.
uint32_t ConnectionsThatDescriptorsAllow(uint32_t wanted, rlim_t descriptors) {
  constexpr rlim_t kLeastKept = 256;
  if (descriptors == RLIM_INFINITY) return wanted;
  const rlim_t kept = std::max(kLeastKept, descriptors / 8);
  return static_cast<uint32_t>(std::clamp<rlim_t>(descriptors > kept ? descriptors - kept : 1, 1, wanted));
}

// Handing an answer's megabytes back to the system after each request costs more in page faults than the request.
void KeepFreedMemory() {
  constexpr int kKeptBytes = 8 << 20;
  mallopt(M_MMAP_THRESHOLD, kKeptBytes);
  mallopt(M_TRIM_THRESHOLD, 2 * kKeptBytes);
}

// Must precede the first thread, so that all inherit the mask and only `sigwait` sees these signals.
sigset_t HoldStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

int Run(Options options) {
  PointLibraryAt(options.Data);
  options.Server.MaxConnections =
      ConnectionsThatDescriptorsAllow(options.Server.MaxConnections, RaiseDescriptorLimit());
  KeepFreedMemory();
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  const sigset_t stop_signals = HoldStopSignals();
  Server server(options.Server);

  if (!options.Verbose && !std::freopen("/dev/null", "w", stdout)) throw std::runtime_error("cannot open /dev/null");
  if (!Ombrelin_Init(nullptr)) return EXIT_FAILURE;  // it has said why
  std::fprintf(stderr, "Listening on %s\n", server.Url().c_str());
  server.Start();

  int received = 0;
  sigwait(&stop_signals, &received);
  server.FinishRequests();
  Ombrelin_Uninit();  // answers the parked requests
  server.Stop();
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace ombrelin::host

int main(int argc, char** argv) try {
  CLI::App program("Serves a data folder's mailboxes over HTTP.", "ombrelin-host");
  ombrelin::host::Options options;
  ombrelin::host::Describe(program, options);
  try {
    program.parse(argc, argv);
  } catch (const CLI::Success& request) {
    return program.exit(request);
  }
  return ombrelin::host::Run(options);
} catch (const std::exception& error) {
  std::fprintf(stderr, "ombrelin-host: %s\n", error.what());
  return EXIT_FAILURE;
}
