/*
 * Keeps one process-wide fault plan and one opened-for-reading hook, each behind its own mutex
 * with an atomic flag read first, so calls while nothing is set return after one load. ArmFaults
 * replaces the plan and zeroes both counters. InjectFault counts each operation of a kind the plan
 * names and fails the Nth, or every one from the Nth when sticky. DisarmFaults only clears the
 * flag, so the counters stay readable.
 */
#include "platform/fault_injection.h"

#include <array>
#include <atomic>
#include <mutex>

namespace tlx::platform {
namespace {

// The plan is read under the mutex only while armed, so a disarmed seam costs one relaxed load.
std::atomic<bool> g_armed{false};
std::mutex g_mutex;
FaultPlan g_plan;
uint64_t g_counted = 0;
uint64_t g_injected = 0;

std::atomic<bool> g_hooked{false};
std::mutex g_hook_mutex;
OpenedForReadingHook g_hook;

// Indexed by FaultOp's value, so this order must follow the enum's.
constexpr std::array<const char*, kFaultOpCount> kOpNames = {"create", "write", "flush", "rename",
                                                              "delete", "map",   "read"};

}  // namespace

void ArmFaults(const FaultPlan& plan) {
  std::lock_guard lock(g_mutex);
  g_plan = plan;
  g_counted = 0;
  g_injected = 0;
  g_armed.store(true, std::memory_order_release);
}

void DisarmFaults() {
  std::lock_guard lock(g_mutex);
  g_armed.store(false, std::memory_order_release);
}

uint64_t FaultOpsCounted() {
  std::lock_guard lock(g_mutex);
  return g_counted;
}

uint64_t FaultsInjected() {
  std::lock_guard lock(g_mutex);
  return g_injected;
}

std::string FaultOpName(FaultOp op) {
  const auto index = static_cast<size_t>(op);
  return index < kOpNames.size() ? kOpNames[index] : "?";
}

bool InjectFault(FaultOp op) {
  if (!g_armed.load(std::memory_order_acquire)) return false;
  uint32_t error = 0;
  {
    std::lock_guard lock(g_mutex);
    // The flag is checked again under the lock, since DisarmFaults may have run after the first
    // load.
    if (!g_armed.load(std::memory_order_relaxed) || !(g_plan.ops & FaultBit(op))) return false;
    const uint64_t n = ++g_counted;
    // With nth = 3, only the third counted operation fails; sticky makes the fourth, fifth and
    // later fail too.
    const bool fails = g_plan.nth != 0 && (n == g_plan.nth || (g_plan.sticky && n > g_plan.nth));
    if (!fails) return false;
    ++g_injected;
    error = g_plan.error;
  }
  SetLastError(error);
  return true;
}

void SetOpenedForReadingHook(OpenedForReadingHook hook) {
  std::lock_guard lock(g_hook_mutex);
  g_hook = std::move(hook);
  g_hooked.store(static_cast<bool>(g_hook), std::memory_order_release);
}

void NotifyOpenedForReading(const std::string& path) {
  if (!g_hooked.load(std::memory_order_acquire)) return;
  OpenedForReadingHook hook;
  {
    std::lock_guard lock(g_hook_mutex);
    // The hook is copied and then called outside the lock, so a hook that calls
    // SetOpenedForReadingHook does not block on this mutex.
    hook = g_hook;
  }
  if (hook) hook(path);
}

}  // namespace tlx::platform
