// The routines of verify's state and unmasked groups that need more than
// assembly: save images compared word by word, and faults caught.
#include <cstring>

#include "lab/verify/Verify.h"
#include "platform/Platform.h"

extern "C" {
void VerifyFrstorRun(VerifyFrame* Frame);
void VerifyFxsaveRun(VerifyFrame* Frame);
void VerifyFxrstorRun(VerifyFrame* Frame);
void VerifyFnstenv16Run(VerifyFrame* Frame);
void VerifyFnsave16Run(VerifyFrame* Frame);
void VerifyUnmaskedFaddRun(VerifyFrame* Frame);
void VerifyUnmaskedFmulRun(VerifyFrame* Frame);
void VerifyUnmaskedFdivRun(VerifyFrame* Frame);
void VerifyUnmaskedFsqrtRun(VerifyFrame* Frame);
void VerifyUnmaskedFdivFld1Run(VerifyFrame* Frame);
void VerifyUnmaskedFnclexRun(VerifyFrame* Frame);
}

namespace {

// Where the defined fields of a save image lie (bytes): the control,
// status and tag words and the eight registers, ST(0) first. The
// instruction and operand pointers are left out: which of them a
// processor keeps (FCS and FDS deprecated, FDP only at an exception, AMD's
// FXSAVE without them) is the processor's choice.
struct ImageLayout {
  int Control, Status, Tag, TagBytes;
  int Registers, RegisterStride;
  int Extra;  // MXCSR for FXSAVE; -1 for none
};
const ImageLayout FnsaveLayout{0, 4, 8, 2, 28, 10, -1};
const ImageLayout FxsaveLayout{0, 2, 4, 1, 32, 16, 24};
// The 16-bit (operand-size prefix) FNSAVE image: a 14-byte environment.
const ImageLayout Fnsave16Layout{0, 2, 4, 2, 14, 10, -1};

bool Differs(const unsigned char* First, const unsigned char* Second, int Offset, int Count) {
  return memcmp(First + Offset, Second + Offset, Count) != 0;
}

// One bit per differing field: control, status, tag, then each register's
// five 16-bit words, then MXCSR's two.
uint64_t DifferingFields(const unsigned char* First, const unsigned char* Second,
                         const ImageLayout& Layout) {
  uint64_t Mask = 0;
  int Bit = 0;
  auto Note = [&](int Offset, int Count) {
    if (Differs(First, Second, Offset, Count)) Mask |= uint64_t{1} << Bit;
    ++Bit;
  };
  Note(Layout.Control, 2);
  Note(Layout.Status, 2);
  Note(Layout.Tag, Layout.TagBytes);
  for (int Register = 0; Register < 8; ++Register)
    for (int Word = 0; Word < 5; ++Word)
      Note(Layout.Registers + Register * Layout.RegisterStride + 2 * Word, 2);
  if (Layout.Extra >= 0) {
    Note(Layout.Extra, 2);
    Note(Layout.Extra + 2, 2);
  }
  return Mask;
}

uint16_t Word(const unsigned char* Place) {
  uint16_t Value;
  memcpy(&Value, Place, 2);
  return Value;
}

// The register that holds B (physical R7), copied from an image.
void CopyR7(unsigned char* Place, const unsigned char* Image, const ImageLayout& Layout) {
  int Top = Word(Image + Layout.Status) >> 11 & 7;
  memcpy(Place, Image + Layout.Registers + ((7 - Top) & 7) * Layout.RegisterStride, 10);
}

// The tag FNSTENV gives a register that is not empty.
unsigned TagOf(const unsigned char* Register) {
  Extended80 Value = LoadExtended80(Register);
  uint64_t Significand = Value.Significand;
  unsigned Exponent = Value.SignExponent & 0x7FFF;
  if (Exponent == 0 && Significand == 0) return 1;
  if (Exponent == 0 || Exponent == 0x7FFF || !(Significand >> 63)) return 2;
  return 0;
}

// The full tag word of an FXSAVE image: its one bit per register, and the
// contents where that bit says full.
uint16_t FullTagWord(const unsigned char* Image) {
  int Top = Word(Image + 2) >> 11 & 7;
  uint16_t Tags = 0;
  for (int Register = 0; Register < 8; ++Register) {
    unsigned Tag = 3;
    if (Image[4] >> Register & 1) Tag = TagOf(Image + 32 + ((Register - Top) & 7) * 16);
    Tags = uint16_t(Tags | Tag << (2 * Register));
  }
  return Tags;
}

// A 16-bit image's control, status and tag words, and the two bytes after
// its Size (bits 0, 16, 32, 48): still A5 A5 where nothing was written
// past it.
uint64_t ImageWords(const unsigned char* Image, int Size) {
  return Word(Image) | uint64_t(Word(Image + 2)) << 16 | uint64_t(Word(Image + 4)) << 32 |
         uint64_t(Word(Image + Size)) << 48;
}

// Where the 16-bit images go (the frame's 352), filled with A5 first.
unsigned char* FilledImage(VerifyFrame* Frame) {
  memset(Frame->Fxsave + 112, 0xA5, 112);
  return Frame->Fxsave + 112;
}

struct UnmaskedCall {
  void (*Routine)(VerifyFrame*);
  VerifyFrame* Frame;
};

void CallUnmasked(void* Argument) {
  UnmaskedCall* Call = static_cast<UnmaskedCall*>(Argument);
  Call->Routine(Call->Frame);
}

// The routine run with faults caught. Result: ST(0) as FXSAVE found it
// after the instruction; Result2: how far the routine came (sign and
// exponent: 0 faulted at the instruction, 1 at the waiting one, 2 never)
// and the fault (significand, PlatformFloatFault); the environment's
// status and tag words from the same image.
void RunUnmasked(VerifyFrame* Frame, void (*Routine)(VerifyFrame*)) {
  UnmaskedCall Call{Routine, Frame};
  Frame->Flags = 0;
  PlatformFault Fault = PlatformCatchFault(CallUnmasked, &Call, VerifyResume);
  memcpy(Frame->Result, Frame->Fxsave + 32, 10);
  StoreExtended80(Frame->Result2, {uint16_t(Frame->Flags), uint64_t(Fault)});
  uint16_t Status = Word(Frame->Fxsave + 2), Tag = FullTagWord(Frame->Fxsave);
  memcpy(Frame->Env + 4, &Status, 2);
  memcpy(Frame->Env + 8, &Tag, 2);
}

}  // namespace

extern "C" {

// FNSAVE's image of a state against the image of the same state restored
// by FRSTOR and saved again: Result, the differing fields; Result2, the
// register that held B as restored.
void VerifyFrstor(VerifyFrame* Frame) {
  VerifyFrstorRun(Frame);
  const unsigned char* First = Frame->Fxsave;
  const unsigned char* Second = Frame->Fxsave + 112;
  StoreExtended80(Frame->Result, {0, DifferingFields(First, Second, FnsaveLayout)});
  CopyR7(Frame->Result2, Second, FnsaveLayout);
}

// FXSAVE's image of a state: Result, its control and status words and
// its abridged tag byte (bits 0, 16, 32); Result2, the register that
// holds B.
void VerifyFxsave(VerifyFrame* Frame) {
  VerifyFxsaveRun(Frame);
  const unsigned char* Image = Frame->Fxsave;
  StoreExtended80(Frame->Result,
                  {0, Word(Image) | uint64_t(Word(Image + 2)) << 16 | uint64_t(Image[4]) << 32});
  CopyR7(Frame->Result2, Image, FxsaveLayout);
}

// FXSAVE's image, its abridged tag byte replaced by A's seventh byte,
// restored by FXRSTOR and saved again: Result, the differing fields;
// Result2, the register that held B; the environment of the restored state.
void VerifyFxrstor(VerifyFrame* Frame) {
  VerifyFxsaveRun(Frame);
  Frame->Fxsave[4] = Frame->A[6];
  alignas(16) unsigned char First[512];
  memcpy(First, Frame->Fxsave, sizeof First);
  VerifyFxrstorRun(Frame);
  StoreExtended80(Frame->Result, {0, DifferingFields(First, Frame->Fxsave, FxsaveLayout)});
  CopyR7(Frame->Result2, Frame->Fxsave, FxsaveLayout);
}

// The 16-bit FNSTENV's image: Result, its words and the bytes after it.
void VerifyFnstenv16(VerifyFrame* Frame) {
  const unsigned char* Image = FilledImage(Frame);
  VerifyFnstenv16Run(Frame);
  StoreExtended80(Frame->Result, {0, ImageWords(Image, 14)});
}

// The 16-bit FNSAVE's image: Result, its words and the bytes after it;
// Result2, the register that holds B in it; the environment of the state
// the 16-bit FRSTOR restored from it.
void VerifyFnsave16(VerifyFrame* Frame) {
  const unsigned char* Image = FilledImage(Frame);
  VerifyFnsave16Run(Frame);
  StoreExtended80(Frame->Result, {0, ImageWords(Image, 94)});
  CopyR7(Frame->Result2, Image, Fnsave16Layout);
}

void VerifyUnmaskedFadd(VerifyFrame* Frame) { RunUnmasked(Frame, VerifyUnmaskedFaddRun); }
void VerifyUnmaskedFmul(VerifyFrame* Frame) { RunUnmasked(Frame, VerifyUnmaskedFmulRun); }
void VerifyUnmaskedFdiv(VerifyFrame* Frame) { RunUnmasked(Frame, VerifyUnmaskedFdivRun); }
void VerifyUnmaskedFsqrt(VerifyFrame* Frame) { RunUnmasked(Frame, VerifyUnmaskedFsqrtRun); }
void VerifyUnmaskedFdivFld1(VerifyFrame* Frame) { RunUnmasked(Frame, VerifyUnmaskedFdivFld1Run); }
void VerifyUnmaskedFnclex(VerifyFrame* Frame) { RunUnmasked(Frame, VerifyUnmaskedFnclexRun); }
}
