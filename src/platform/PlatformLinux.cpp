// Linux implementation of the system layer.
#include <langinfo.h>
#include <locale.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "platform/Platform.h"

void PlatformStartup() {
  // A reader that goes away must show up as a failed write, not kill us.
  signal(SIGPIPE, SIG_IGN);
}

void PlatformBindToFirstProcessor() {
  cpu_set_t Set;
  CPU_ZERO(&Set);
  CPU_SET(0, &Set);
  sched_setaffinity(0, sizeof Set, &Set);
}

// Bytes of the UTF-8 character that starts with Lead; 1 for anything else.
static size_t CharacterLength(unsigned char Lead) {
  if ((Lead & 0xE0) == 0xC0) return 2;
  if ((Lead & 0xF0) == 0xE0) return 3;
  if ((Lead & 0xF8) == 0xF0) return 4;
  return 1;
}

std::string PlatformDecimalSeparator() {
  // A locale object of our own: the global C locale stays in force, so the
  // digit extraction of the formats never sees the user's separator.
  locale_t Locale = newlocale(LC_NUMERIC_MASK, "", locale_t{});
  if (Locale == locale_t{}) return ".";
  std::string Setting = nl_langinfo_l(RADIXCHAR, Locale);
  freelocale(Locale);
  if (Setting.empty() || CharacterLength(Setting[0]) != Setting.size()) return ".";
  return Setting;
}

long PlatformWriteOutput(const char* Bytes, size_t Count, int* Error) {
  for (;;) {
    ssize_t Done = write(1, Bytes, Count);
    if (Done > 0) return Done;
    if (Done == 0) {
      *Error = EIO;  // nothing taken: the stream cannot go on
      return -1;
    }
    if (errno != EINTR) {
      *Error = errno;
      return -1;
    }
  }
}

long PlatformReadInput(char* Bytes, size_t Count, int* Error) {
  for (;;) {
    ssize_t Done = read(0, Bytes, Count);
    if (Done >= 0) return Done;
    if (errno != EINTR) {
      *Error = errno;
      return -1;
    }
  }
}

void PlatformUnreadInput(long Count) {
  if (Count > 0) lseek(0, -Count, SEEK_CUR);
}

void PlatformWriteError(const char* Bytes, size_t Count) {
  while (Count > 0) {
    ssize_t Done = write(2, Bytes, Count);
    if (Done < 0 && errno == EINTR) continue;
    if (Done <= 0) return;
    Bytes += Done;
    Count -= Done;
  }
}

std::string PlatformErrorText(int Error) { return strerror(Error); }

// The priority classes map onto scheduling policies: real-time is SCHED_FIFO
// at its highest priority, every other class is the normal time-sharing one.
uint32_t PlatformGetPriorityClass() {
  int Policy = sched_getscheduler(0);
  if (Policy == SCHED_FIFO || Policy == SCHED_RR) return PlatformRealtimePriorityClass;
  return PlatformNormalPriorityClass;
}

void PlatformSetPriorityClass(uint32_t PriorityClass) {
  sched_param Param{};
  if (PriorityClass == PlatformRealtimePriorityClass) {
    Param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    sched_setscheduler(0, SCHED_FIFO, &Param);
  } else {
    sched_setscheduler(0, SCHED_OTHER, &Param);
  }
}

void PlatformExit(int Code) { _exit(Code); }
