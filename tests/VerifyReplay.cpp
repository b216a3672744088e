// A replayer of x87lab verify's exported cases that shares nothing with
// x87lab: it reads "form control-word st0-or-memory st1" lines (hex) on
// standard input and prints, for each, ST(0) afterwards, the status word
// and the tag word, in hex. Forms: the instruction as the export names it,
// spaces as underscores.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Frame {
  unsigned char Top[10];     // ST(0) before; for a memory form, ST(0) under the load
  unsigned char Next[10];    // ST(1) before (register forms)
  unsigned char Memory[10];  // a memory operand, little-endian
  uint16_t ControlWord;
  unsigned char Environment[28];
  unsigned char Result[10];
};

using Ten = unsigned char[10];

// Register forms: ST(1) pushed first, then ST(0).
#define REGISTER_FORM(Name, Instruction)                                                \
  void Name(Frame* F) {                                                                 \
    asm volatile("fninit\n\tfldcw %[Cw]\n\tfldt %[Next]\n\tfldt %[Top]\n\t" Instruction \
                 "\n\tfnstenv %[Env]\n\tfstpt %[Result]\n\tfninit"                      \
                 : [Env] "=m"(F->Environment), [Result] "=m"(*(Ten*)F->Result)          \
                 : [Cw] "m"(F->ControlWord), [Top] "m"(*(const Ten*)F->Top),            \
                   [Next] "m"(*(const Ten*)F->Next));                                   \
  }
// Memory forms: the register operand (or what lies under a load) in ST(0).
#define MEMORY_FORM(Name, Instruction)                                         \
  void Name(Frame* F) {                                                        \
    asm volatile("fninit\n\tfldcw %[Cw]\n\tfldt %[Top]\n\t" Instruction        \
                 " %[Memory]"                                                  \
                 "\n\tfnstenv %[Env]\n\tfstpt %[Result]\n\tfninit"             \
                 : [Env] "=m"(F->Environment), [Result] "=m"(*(Ten*)F->Result) \
                 : [Cw] "m"(F->ControlWord), [Top] "m"(*(const Ten*)F->Top),   \
                   [Memory] "m"(*(const Ten*)F->Memory));                      \
  }

REGISTER_FORM(Fadd, "fadd %%st(1), %%st")
REGISTER_FORM(Fsub, "fsub %%st(1), %%st")
REGISTER_FORM(Fsubr, "fsubr %%st(1), %%st")
REGISTER_FORM(Fmul, "fmul %%st(1), %%st")
REGISTER_FORM(Fdiv, "fdiv %%st(1), %%st")
REGISTER_FORM(Fdivr, "fdivr %%st(1), %%st")
REGISTER_FORM(Fsqrt, "fsqrt")
REGISTER_FORM(Frndint, "frndint")
REGISTER_FORM(Fscale, "fscale")
MEMORY_FORM(FldM32, "flds")
MEMORY_FORM(FldM64, "fldl")
MEMORY_FORM(FildM16, "filds")
MEMORY_FORM(FildM32, "fildl")
MEMORY_FORM(FildM64, "fildll")
MEMORY_FORM(FaddM32, "fadds")
MEMORY_FORM(FaddM64, "faddl")
MEMORY_FORM(FmulM64, "fmull")
MEMORY_FORM(FdivM32, "fdivs")
MEMORY_FORM(FiaddM16, "fiadds")
MEMORY_FORM(FimulM32, "fimull")

const struct {
  const char* Form;
  void (*Run)(Frame*);
} Forms[] = {
    {"fadd", Fadd},        {"fsub", Fsub},        {"fsubr", Fsubr},        {"fmul", Fmul},
    {"fdiv", Fdiv},        {"fdivr", Fdivr},      {"fsqrt", Fsqrt},        {"frndint", Frndint},
    {"fscale", Fscale},    {"fld_m32", FldM32},   {"fld_m64", FldM64},     {"fild_m16", FildM16},
    {"fild_m32", FildM32}, {"fild_m64", FildM64}, {"fadd_m32", FaddM32},   {"fadd_m64", FaddM64},
    {"fmul_m64", FmulM64}, {"fdiv_m32", FdivM32}, {"fiadd_m16", FiaddM16}, {"fimul_m32", FimulM32},
};

// Hex, most significant digit first, into little-endian bytes.
bool ReadHex(const char* Text, unsigned char* Bytes, size_t Size) {
  size_t Digits = std::strlen(Text);
  if (Digits % 2 != 0 || Digits / 2 > Size) return false;
  std::memset(Bytes, 0, Size);
  for (size_t Byte = 0; Byte < Digits / 2; Byte++) {
    unsigned Value;
    if (std::sscanf(Text + Digits - 2 * (Byte + 1), "%2x", &Value) != 1) return false;
    Bytes[Byte] = static_cast<unsigned char>(Value);
  }
  return true;
}

}  // namespace

int main() {
  char Line[256];
  while (std::fgets(Line, sizeof Line, stdin)) {
    char Form[32], Word[8], Top[32], Second[32];
    Frame F{};
    unsigned Control;
    if (std::sscanf(Line, "%31s %7s %31s %31s", Form, Word, Top, Second) != 4 ||
        std::sscanf(Word, "%x", &Control) != 1) {
      std::fprintf(stderr, "verify_replay: unreadable line: %s", Line);
      return 2;
    }
    F.ControlWord = static_cast<uint16_t>(Control);
    void (*Run)(Frame*) = nullptr;
    for (const auto& Entry : Forms)
      if (std::strcmp(Entry.Form, Form) == 0) Run = Entry.Run;
    bool Memory = std::strchr(Form, '_') != nullptr;
    bool Read = Memory ? ReadHex(Top, F.Memory, 10) && ReadHex(Second, F.Top, 10)
                       : ReadHex(Top, F.Top, 10) && ReadHex(Second, F.Next, 10);
    if (Run == nullptr || !Read) {
      std::fprintf(stderr, "verify_replay: no form or bad operands: %s", Line);
      return 2;
    }
    Run(&F);
    uint16_t Status, Tag;
    std::memcpy(&Status, F.Environment + 4, 2);
    std::memcpy(&Tag, F.Environment + 8, 2);
    std::string Result;
    for (int Byte = 9; Byte >= 0; Byte--) {
      char Digits[3];
      std::snprintf(Digits, sizeof Digits, "%02x", F.Result[Byte]);
      Result += Digits;
    }
    std::printf("%s %04x %04x\n", Result.c_str(), Status, Tag);
  }
  return 0;
}
