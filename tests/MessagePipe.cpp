// Runs a program with its standard input the reading end of a message-mode
// pipe, as some Windows launchers give it, sends each argument after the
// first as one message ("\n" standing for a line end) and exits with the
// program's exit code, or 124 where it stopped reading before the last.
#include <windows.h>

#include <cstdio>
#include <string>

static std::string Message(const char* Text) {
  std::string Bytes;
  for (const char* At = Text; *At != 0; ++At) {
    if (At[0] == '\\' && At[1] == 'n') {
      Bytes += '\n';
      ++At;
    } else {
      Bytes += *At;
    }
  }
  return Bytes;
}

static int Fail(const char* What) {
  std::fprintf(stderr, "message-pipe: %s failed: %lu\n", What, GetLastError());
  return 125;
}

int main(int Count, char** Arguments) {
  if (Count < 2) {
    std::fprintf(stderr, "usage: message-pipe PROGRAM MESSAGE...\n");
    return 125;
  }
  std::string Name = "\\\\.\\pipe\\x87bench-message-" + std::to_string(GetCurrentProcessId());
  HANDLE Server = CreateNamedPipeA(Name.c_str(), PIPE_ACCESS_OUTBOUND,
                                   PIPE_TYPE_MESSAGE | PIPE_WAIT, 1, 1 << 16, 1 << 16, 0, nullptr);
  if (Server == INVALID_HANDLE_VALUE) return Fail("CreateNamedPipe");
  SECURITY_ATTRIBUTES Inherited = {sizeof Inherited, nullptr, TRUE};
  HANDLE Client = CreateFileA(Name.c_str(), GENERIC_READ, 0, &Inherited, OPEN_EXISTING, 0, nullptr);
  if (Client == INVALID_HANDLE_VALUE) return Fail("CreateFile");
  DWORD Mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(Client, &Mode, nullptr, nullptr))
    return Fail("SetNamedPipeHandleState");

  STARTUPINFOA Startup = {};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = Client;
  Startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  Startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string Command = std::string("\"") + Arguments[1] + "\"";
  PROCESS_INFORMATION Process;
  if (!CreateProcessA(nullptr, &Command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup,
                      &Process))
    return Fail("CreateProcess");
  CloseHandle(Client);

  for (int Index = 2; Index < Count; ++Index) {
    std::string Bytes = Message(Arguments[Index]);
    DWORD Done = 0;
    // Each message but the last must be taken whole before the next is sent:
    // a program that stops early is caught at the next write.
    if (!WriteFile(Server, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Done, nullptr) ||
        (Index + 1 < Count && !FlushFileBuffers(Server))) {
      std::fprintf(stderr, "message-pipe: the program stopped reading before message %d\n",
                   Index - 1);
      return 124;
    }
  }
  CloseHandle(Server);
  WaitForSingleObject(Process.hProcess, INFINITE);
  DWORD Code = 1;
  GetExitCodeProcess(Process.hProcess, &Code);
  return static_cast<int>(Code);
}
