// Processor counts, the kernel's per-processor online switches, and thread ids.
#pragma once

#include <optional>

namespace zeph {

int Cpu_CountConfigured();
int Cpu_CountOnline();

/// The state in a processor's online file; nothing when it cannot be read. Only an Android build has such files.
std::optional<bool> Cpu_ReadOnline(int index);

/// Switches a processor on or off. False when its file cannot be written.
bool Cpu_WriteOnline(int index, bool online);

struct SimulatedCpus {
  const char* folder;  ///< holds cpu0/online, cpu1/online, ...
  int configured;
  int online;
};

/// Makes the functions above describe `cpus`, which must stay alive; null restores the machine. For tests.
void Cpu_Simulate(const SimulatedCpus* cpus);

/// The kernel's id of the calling thread.
unsigned long Thread_CurrentId();

}  // namespace zeph
