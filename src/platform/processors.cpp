#include "platform/processors.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace zeph {
namespace {

// A desktop's processors are not ours to switch.
#ifdef __ANDROID__
constexpr const char* kSystemFolder = "/sys/devices/system/cpu";
#else
constexpr const char* kSystemFolder = nullptr;
#endif

std::atomic<const SimulatedCpus*> simulated{nullptr};

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

File OpenOnlineFile(int index, const char* mode) {
  const SimulatedCpus* cpus = simulated;
  const char* folder = cpus ? cpus->folder : kSystemFolder;
  if (!folder) return {nullptr, std::fclose};
  char path[512];
  std::snprintf(path, sizeof path, "%s/cpu%d/online", folder, index);
  return {std::fopen(path, mode), std::fclose};
}

int Count(int name) { return static_cast<int>(std::max(sysconf(name), 1L)); }

}  // namespace

int Cpu_CountConfigured() {
  const SimulatedCpus* cpus = simulated;
  return cpus ? cpus->configured : Count(_SC_NPROCESSORS_CONF);
}

int Cpu_CountOnline() {
  const SimulatedCpus* cpus = simulated;
  return cpus ? cpus->online : Count(_SC_NPROCESSORS_ONLN);
}

std::optional<bool> Cpu_ReadOnline(int index) {
  const File file = OpenOnlineFile(index, "rt");
  const int digit = file ? std::fgetc(file.get()) : EOF;
  if (digit == EOF) return std::nullopt;
  return digit >= '1' && digit <= '9';
}

bool Cpu_WriteOnline(int index, bool online) {
  const File file = OpenOnlineFile(index, "wt");
  return file && std::fputc(online ? '1' : '0', file.get()) != EOF && std::fflush(file.get()) == 0;
}

void Cpu_Simulate(const SimulatedCpus* cpus) { simulated = cpus; }

unsigned long Thread_CurrentId() { return static_cast<unsigned long>(syscall(SYS_gettid)); }

}  // namespace zeph
