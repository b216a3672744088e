// verify's judgement, fed with results of our own: each deviation an
// emulator is known for is caught in its group with its error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lab/verify/Verify.h"

namespace {

const VerifyCase& Find(const std::string& Group, const std::string& Name) {
  for (const VerifyCase& Case : VerifyCases())
    if (Case.Group == Group && Case.Name == Name) return Case;
  ADD_FAILURE() << "no case " << Group << ": " << Name;
  return VerifyCases().front();
}

Extended80 Plus(Extended80 Value, int64_t Ulps) {
  Value.Significand += Ulps;
  return Value;
}

TEST(VerifyJudge, ExpectedResultsPass) {
  for (const VerifyCase& Case : VerifyCases()) {
    if (Case.Check != CheckExact) continue;
    VerifyOutcome Outcome =
        JudgeVerifyCase(Case, Case.Expected, Case.Expected2, Case.StatusExpected, Case.TagExpected,
                        Case.StoredExpected, Case.FlagsExpected);
    EXPECT_EQ(Outcome.Verdict, VerifyOutcome::Pass) << Case.Group << ": " << Case.Name;
  }
}

TEST(VerifyJudge, AStoresBytesCountEachOne) {
  // The integer indefinite, an FST m32 rounding up, and BCD's indefinite.
  for (const char* Name : {"fistp m16 rn 32767.5", "fstp m32 ru 0.1", "fbstp rn 1e19"}) {
    const VerifyCase& Case = Find("transfer", Name);
    ASSERT_GT(Case.StoredSize, 1) << Name;
    EXPECT_EQ(JudgeVerifyCase(Case, Case.Expected, Case.Expected2, Case.StatusExpected,
                              Case.TagExpected, Case.StoredExpected)
                  .Verdict,
              VerifyOutcome::Pass)
        << Name;
    for (int Byte = 0; Byte < Case.StoredSize; Byte++) {
      unsigned char Stored[10];
      memcpy(Stored, Case.StoredExpected, sizeof Stored);
      Stored[Byte] ^= 0x01;
      EXPECT_EQ(JudgeVerifyCase(Case, Case.Expected, Case.Expected2, Case.StatusExpected,
                                Case.TagExpected, Stored)
                    .Verdict,
                VerifyOutcome::Fail)
          << Name << ": byte " << Byte;
    }
    // Judged without the bytes, a store case cannot pass.
    EXPECT_EQ(
        JudgeVerifyCase(Case, Case.Expected, Case.Expected2, Case.StatusExpected, Case.TagExpected)
            .Verdict,
        VerifyOutcome::Fail)
        << Name;
  }
  EXPECT_EQ(Find("transfer", "fistp m16 rn 32767.5").StoredExpected[1], 0x80);
}

// A routine whose instruction the processor refuses, after saving the x87
// state as every routine does first (and holding the frame where they do).
extern "C" void VerifyTestRefused(VerifyFrame* Frame);
__asm__(
    ".text\n"
#if defined(_WIN32)
    "_VerifyTestRefused:\n"
#else
    "VerifyTestRefused:\n"
#endif
#if defined(__x86_64__)
    "fnsave 80(%rdi)\n"
#else
    "mov 4(%esp), %ecx\n"
    "fnsave 80(%ecx)\n"
#endif
    "fld1\n"
    "ud2\n");

TEST(VerifyRun, ARefusedInstructionFailsItsCaseAndLeavesTheX87AsItWas) {
  VerifyCase Case = Find("transfer", "fbld 1");
  Case.Routine = VerifyTestRefused;
  // A control word of our own (precision 53, rounding up): the routine
  // changed it, so this is what restoring shows.
  uint16_t Saved, Ours = 0x0A7F, After;
  __asm__ volatile("fnstcw %0" : "=m"(Saved));
  __asm__ volatile("fldcw %0" : : "m"(Ours));
  VerifyOutcome Outcome = RunVerifyCase(Case);
  __asm__ volatile("fnstcw %0" : "=m"(After));
  __asm__ volatile("fldcw %0" : : "m"(Saved));
  EXPECT_TRUE(Outcome.Illegal);
  EXPECT_EQ(Outcome.Verdict, VerifyOutcome::Fail);
  EXPECT_EQ(After, Ours);
  // The stack is as empty as it was: the 1 pushed before the fault is gone.
  uint16_t Status;
  __asm__ volatile("fnstsw %0" : "=m"(Status));
  EXPECT_EQ(Status & 0x3800, 0);
  // And the real routine runs on.
  EXPECT_FALSE(RunVerifyCase(Find("transfer", "fbld 1")).Illegal);
}

TEST(VerifyJudge, EveryEflagsBitOfFcomiCounts) {
  // ZF, PF, CF as the relation sets them; OF, SF, AF cleared. Nothing else
  // of EFLAGS (IF, the reserved bit 1) is judged.
  const char* const Names[] = {"fcomi: 1 < 2", "fcomi: 2 > 1", "fcomi: 3 = 3",
                               "fucomip: qNaN and 1"};
  for (const char* Name : Names) {
    const VerifyCase& Case = Find("compare", Name);
    ASSERT_EQ(Case.FlagsMask, 0x08D5) << Name;
    uint32_t Right = Case.FlagsExpected | 0x0202;
    EXPECT_EQ(JudgeVerifyCase(Case, Case.Expected, Case.Expected2, Case.StatusExpected,
                              Case.TagExpected, nullptr, Right)
                  .Verdict,
              VerifyOutcome::Pass)
        << Name;
    for (int Bit : {0, 2, 4, 6, 7, 11})
      EXPECT_EQ(JudgeVerifyCase(Case, Case.Expected, Case.Expected2, Case.StatusExpected,
                                Case.TagExpected, nullptr, Right ^ (1u << Bit))
                    .Verdict,
                VerifyOutcome::Fail)
          << Name << ": bit " << Bit;
  }
  EXPECT_EQ(Find("compare", "fcomi: 1 < 2").FlagsExpected, 0x0001);
  EXPECT_EQ(Find("compare", "fcomi: 3 = 3").FlagsExpected, 0x0040);
  EXPECT_EQ(Find("compare", "fucomip: qNaN and 1").FlagsExpected, 0x0045);
  // The x87 compares leave EFLAGS alone: not judged there.
  EXPECT_EQ(Find("compare", "fcom: 1 < 2").FlagsMask, 0);
}

TEST(VerifyJudge, OneUlpOffFails) {
  const VerifyCase& Case = Find("arithmetic", "fdiv pc64 rn: 1 / 3");
  EXPECT_EQ(JudgeVerifyCase(Case, Plus(Case.Expected, 1), {}, Case.StatusExpected, Case.TagExpected)
                .Verdict,
            VerifyOutcome::Fail);
  const VerifyCase& Sine = Find("transcendental", "fsin x=0.1");
  VerifyOutcome Near = JudgeVerifyCase(
      Sine, Sine.Expected, {}, ExpectedStatus(Sine, Sine.Expected, {}).Value, Sine.TagExpected);
  EXPECT_EQ(Near.Verdict, VerifyOutcome::Pass);
  EXPECT_NEAR(Near.UlpError, std::abs(Sine.Residual), 1e-9);
  VerifyOutcome Off =
      JudgeVerifyCase(Sine, Plus(Sine.Expected, 2), {},
                      ExpectedStatus(Sine, Plus(Sine.Expected, 2), {}).Value, Sine.TagExpected);
  EXPECT_EQ(Off.Verdict, VerifyOutcome::Fail);
  EXPECT_NEAR(Off.UlpError, 2 - Sine.Residual, 1e-9);
}

TEST(VerifyJudge, PrecisionControlIgnoredFails) {
  // Under precision 24, 1 + 2^-30 is 1; an x87 that ignores the field
  // keeps the 2^-30.
  const VerifyCase& Case = Find("arithmetic", "fadd pc24 rn: 1 + 2^-30");
  Extended80 Unrounded = {0x3FFF, 0x8000000000000000ULL | (uint64_t{1} << 33)};
  EXPECT_EQ(JudgeVerifyCase(Case, Unrounded, {}, Case.StatusExpected, Case.TagExpected).Verdict,
            VerifyOutcome::Fail);
}

TEST(VerifyJudge, MissingC2Fails) {
  const VerifyCase& Case = Find("range", "fsin |x| >= 2^63: 403e8000000000000000");
  EXPECT_EQ(JudgeVerifyCase(Case, Case.Expected, {}, Case.StatusExpected, Case.TagExpected).Verdict,
            VerifyOutcome::Pass);
  EXPECT_EQ(
      JudgeVerifyCase(Case, Case.Expected, {}, Case.StatusExpected & ~0x0400, Case.TagExpected)
          .Verdict,
      VerifyOutcome::Fail);
}

TEST(VerifyJudge, NaNWithTheWrongSignFails) {
  const VerifyCase& Case = Find("special", "negative qNaN keeps its sign");
  Extended80 Positive = Case.Expected;
  Positive.SignExponent &= 0x7FFF;
  EXPECT_EQ(JudgeVerifyCase(Case, Positive, {}, Case.StatusExpected, Case.TagExpected).Verdict,
            VerifyOutcome::Fail);
}

TEST(VerifyJudge, EveryJudgedStatusBitAndTheTagWordCount) {
  // One case for each flag the model sets: PE with C1, UE, OE, ZE, IE, DE,
  // the quotient bits, a push and a pop (TOP).
  const char* const Names[][2] = {
      {"arithmetic", "fdiv pc64 rn: 1 / 3"},
      {"arithmetic", "fmul pc64 rn: denormal product with rounding"},
      {"arithmetic", "fmul pc64 rn: 2^16000 x 2^1000"},
      {"special", "1 / 0 = inf, ZE"},
      {"special", "0 / 0: indefinite"},
      {"special", "1 + denormal = 1 (pc64)"},
      {"integer-and-scale", "fprem 100 rem 7"},
      {"integer-and-scale", "fxtract 10.5"},
      {"arithmetic", "faddp pc64 rn: 0.1 + 0.2 (popping)"},
      {"transfer", "fxch st(2) empty: underflow"},
      {"transfer", "fstp m32 rn largest + half ulp (tie to 2^emax)"},
      {"transfer", "fistp m32 rd -1.5"},
  };
  for (const auto& Name : Names) {
    const VerifyCase& Case = Find(Name[0], Name[1]);
    for (int Bit = 0; Bit < 16; Bit++) {
      uint16_t Flipped = Case.StatusExpected ^ (1 << Bit);
      VerifyOutcome Outcome = JudgeVerifyCase(Case, Case.Expected, Case.Expected2, Flipped,
                                              Case.TagExpected, Case.StoredExpected);
      EXPECT_EQ(Outcome.Verdict,
                (Case.StatusMask >> Bit & 1) ? VerifyOutcome::Fail : VerifyOutcome::Pass)
          << Name[1] << ": bit " << Bit;
    }
    for (int Place = 0; Place < 16; Place += 2)
      EXPECT_EQ(JudgeVerifyCase(Case, Case.Expected, Case.Expected2, Case.StatusExpected,
                                Case.TagExpected ^ (1 << Place), Case.StoredExpected)
                    .Verdict,
                VerifyOutcome::Fail)
          << Name[1] << ": tag " << Place / 2;
  }
  // What is judged includes the flags, SF, ES, B and TOP everywhere (PE
  // aside where an exact transcendental result may carry it).
  for (const VerifyCase& Case : VerifyCases()) {
    uint16_t Always = Case.Check == CheckExact ? 0xB8FF : 0xB8DF;
    EXPECT_EQ(Case.StatusMask & Always, Always) << Case.Group << ": " << Case.Name;
  }
}

TEST(VerifyJudge, C1FollowsTheTranscendentalResultWhereSettled) {
  // The exact value's distance from the result given (Residual, in ulps,
  // Expected as got): C1 is judged from 1/2 ulp on, where both makers'
  // processors report the side the result lies on (an Intel's C1 has
  // disagreed with it 0.4 ulp away). FPTAN's tangent comes second; FSINCOS
  // is judged where its cosine and sine were rounded alike.
  enum { Open, Up, Down };
  const struct {
    const char* Name;
    double Residual, Residual2;
    bool Negative;
    int C1;
  } Table[] = {
      {"fsin x=0.1", 0.45, 0, false, Open},      {"fsin x=0.1", -0.45, 0, false, Open},
      {"fsin x=0.1", 0.55, 0, false, Down},      {"fsin x=0.1", -0.55, 0, false, Up},
      {"fsin x=0.1", 0.55, 0, true, Up},         {"fptan x=0.1", -0.9, 0.45, false, Open},
      {"fptan x=0.1", 0, -0.6, false, Up},       {"fsincos x=0.1", -0.6, -0.7, false, Up},
      {"fsincos x=0.1", 0.6, 0.7, false, Down},  {"fsincos x=0.1", -0.6, 0.7, false, Open},
      {"fsincos x=0.1", -0.6, 0.2, false, Open},
  };
  for (const auto& Row : Table) {
    VerifyCase Case = Find("transcendental", Row.Name);
    ASSERT_TRUE(Case.C1FromResult) << Row.Name;
    Case.Residual = Row.Residual;
    Case.Residual2 = Row.Residual2;
    if (Row.Negative) Case.Expected.SignExponent ^= 0x8000;
    StatusExpectation Status = ExpectedStatus(Case, Case.Expected, Case.Expected2);
    std::string Where = std::string(Row.Name) + " residual " + std::to_string(Row.Residual);
    EXPECT_EQ(bool(Status.Mask & StatusC1), Row.C1 != Open) << Where;
    if (Row.C1 == Open) continue;
    EXPECT_EQ(bool(Status.Value & StatusC1), Row.C1 == Up) << Where;
    // Judged, a C1 the other way fails the case.
    Case.Check = CheckStatus;
    EXPECT_EQ(JudgeVerifyCase(Case, Case.Expected, Case.Expected2, Status.Value ^ StatusC1,
                              Case.TagExpected)
                  .Verdict,
              VerifyOutcome::Fail)
        << Where;
  }
}

TEST(VerifyJudge, WhatTheMakersAreNotSeenToAgreeOnIsInformation) {
  // Two NaNs of equal significands: an Intel gives the positive one; either
  // is information until both makers are seen, and says so.
  const VerifyCase& Case = Find("special", "-qNaN + +qNaN, equal significands");
  ASSERT_EQ(Case.Check, CheckInfo);
  EXPECT_NE(std::string(Case.Basis), "");
  Extended80 Negative = Case.Expected;
  Negative.SignExponent ^= 0x8000;
  for (Extended80 Got : {Case.Expected, Negative})
    EXPECT_EQ(JudgeVerifyCase(Case, Got, {}, Case.StatusExpected, Case.TagExpected).Verdict,
              VerifyOutcome::Info);
  // The rules the manuals settle carry no basis.
  EXPECT_EQ(std::string(Find("special", "1 / 0 = inf, ZE").Basis), "");
}

TEST(VerifyJudge, TrigonometricBeyondPiOver4IsJudged) {
  // Against the reduction with the 66-bit pi; information only where a
  // case is marked so.
  const VerifyCase& Case = Find("transcendental", "fsin x=9.2e18 (66-bit pi)");
  ASSERT_EQ(Case.Check, CheckUlp);
  EXPECT_EQ(JudgeVerifyCase(Case, Case.Expected, {}, ExpectedStatus(Case, Case.Expected, {}).Value,
                            Case.TagExpected)
                .Verdict,
            VerifyOutcome::Pass);
  Extended80 Off = Plus(Case.Expected, 1000);
  VerifyOutcome Outcome =
      JudgeVerifyCase(Case, Off, {}, ExpectedStatus(Case, Off, {}).Value, Case.TagExpected);
  EXPECT_EQ(Outcome.Verdict, VerifyOutcome::Fail);
  EXPECT_GT(Outcome.UlpError, 999);
  VerifyCase Reported = Case;
  Reported.Check = CheckUlpInfo;
  EXPECT_EQ(JudgeVerifyCase(Reported, Off, {}, 0, 0).Verdict, VerifyOutcome::Info);
}

TEST(UlpsBetween, Table) {
  const struct {
    Extended80 Value, Reference;
    double Ulps;
  } Cases[] = {
      {{0x3FFF, 0x8000000000000001ULL}, {0x3FFF, 0x8000000000000000ULL}, 1},
      {{0x3FFF, 0x8000000000000000ULL}, {0x3FFF, 0x8000000000000003ULL}, -3},
      {{0xBFFF, 0x8000000000000002ULL}, {0xBFFF, 0x8000000000000000ULL}, -2},
      // Across a binade: 2 against the largest value below it.
      {{0x4000, 0x8000000000000000ULL}, {0x3FFF, 0xFFFFFFFFFFFFFFFFULL}, 1},
      {{0x3FFF, 0xFFFFFFFFFFFFFFFFULL}, {0x4000, 0x8000000000000000ULL}, -0.5},
      // Denormals share the smallest normal's scale.
      {{0x0001, 0x8000000000000000ULL}, {0x0000, 0x7FFFFFFFFFFFFFFFULL}, 1},
      {{0x0000, 0x0000000000000000ULL}, {0x8000, 0x0000000000000000ULL}, 0},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(UlpsBetween(Case.Value, Case.Reference), Case.Ulps)
        << Hex80(Case.Value) << " against " << Hex80(Case.Reference);
  EXPECT_GT(UlpsBetween({0x3FFF, 1ULL << 63}, {0xBFFF, 1ULL << 63}), 1e20);
  EXPECT_GT(UlpsBetween({0x7FFF, 1ULL << 63}, {0x7FFE, ~0ULL}), 1e20);
}

}  // namespace

namespace {

uint16_t ControlWord() {
  uint16_t Word;
  __asm__ volatile("fnstcw %0" : "=m"(Word));
  return Word;
}

uint16_t StatusWord() {
  uint16_t Word;
  __asm__ volatile("fnstsw %0" : "=m"(Word));
  return Word;
}

}  // namespace

TEST(VerifyUnmasked, FaultsArriveAtTheWaitAndLeaveTheUnitAsItWas) {
  // Twice over: the handler is in place for each run and gone after it.
  uint16_t Control = ControlWord();
  int Faulting = 0;
  for (int Round = 0; Round < 2; Round++)
    for (const VerifyCase& Case : VerifyCases()) {
      if (std::string(Case.Group) != "unmasked") continue;
      VerifyOutcome Outcome = RunVerifyCase(Case);
      EXPECT_EQ(Outcome.Verdict, VerifyOutcome::Pass) << Case.Name;
      EXPECT_EQ(Outcome.Got2.SignExponent, Case.Expected2.SignExponent) << Case.Name;
      Faulting += Outcome.Got2.SignExponent == 1;
      EXPECT_EQ(ControlWord(), Control) << Case.Name;
      EXPECT_EQ(StatusWord() & 0x8080, 0) << Case.Name;  // nothing pending
    }
  EXPECT_GT(Faulting, 0);
}

namespace {

// What an x87 with the given results gives for a case: the rest as the
// hardware's.
VerifyOutcome Gave(const VerifyCase& Case, Extended80 Got, Extended80 Got2, uint16_t Status,
                   uint16_t Tag, uint16_t Flags) {
  return JudgeVerifyCase(Case, Got, Got2, Status, Tag, Case.StoredExpected, Flags);
}

// Whether one of the explanations names the deviation.
bool Names(const std::vector<Explanation>& Explanations, int Deviation) {
  for (const Explanation& Candidate : Explanations)
    if (std::find(Candidate.begin(), Candidate.end(), Deviation) != Candidate.end()) return true;
  return false;
}

int DeviationNamed(const std::string& Name) {
  const std::vector<VerifyDeviation>& Deviations = VerifyDeviations();
  for (size_t Index = 0; Index < Deviations.size(); Index++)
    if (Deviations[Index].Name == Name) return int(Index);
  ADD_FAILURE() << "no deviation " << Name;
  return -1;
}

}  // namespace

// Each deviation the generator models, its expectation given as what the
// x87 gave: a failure (or a pass within the ulp a transcendental may lie
// off) that names that deviation.
TEST(VerifyExplain, EachModelledDeviationExplainsWhatItGives) {
  const std::vector<VerifyCase>& Cases = VerifyCases();
  std::vector<int> Explained(VerifyDeviations().size());
  for (const VerifyAlternative& Alternative : VerifyAlternatives()) {
    const VerifyCase& Case = Cases[Alternative.Case];
    VerifyOutcome Outcome = Gave(Case, Alternative.Expected, Alternative.Expected2,
                                 Alternative.Status, Alternative.Tag, Case.FlagsExpected);
    if (Outcome.Verdict != VerifyOutcome::Fail) {
      EXPECT_NE(Case.Check, CheckExact) << Case.Group << ": " << Case.Name;
      continue;
    }
    EXPECT_TRUE(Names(ExplainVerifyCase(Alternative.Case, Outcome), Alternative.Deviation))
        << VerifyDeviations()[Alternative.Deviation].Name << " in " << Case.Group << ": "
        << Case.Name;
    Explained[Alternative.Deviation]++;
  }
  // Each of them is seen failing some case.
  for (size_t Index = 0; Index < Explained.size(); Index++) {
    const VerifyDeviation& Deviation = VerifyDeviations()[Index];
    if (Deviation.NeverSet || Deviation.Unchanged || Deviation.Kept || Deviation.TagsValid) continue;
    EXPECT_GT(Explained[Index], 0) << VerifyDeviations()[Index].Name;
  }
}

// A status bit never set, one left set from before the instruction,
// FCOMI's flags left as they were, every full register tagged valid: each
// case where that shows fails and is explained by it; the hardware's own
// results by nothing.
TEST(VerifyExplain, BitsNeverSetAndFlagsLeftAlone) {
  const std::vector<VerifyCase>& Cases = VerifyCases();
  const std::vector<VerifyDeviation>& Deviations = VerifyDeviations();
  for (size_t Index = 0; Index < Cases.size(); Index++) {
    const VerifyCase& Case = Cases[Index];
    // Information never fails, so there is nothing to explain.
    if (Case.Check == CheckInfo) continue;
    StatusExpectation Status = ExpectedStatus(Case, Case.Expected, Case.Expected2);
    VerifyOutcome Hardware = Gave(Case, Case.Expected, Case.Expected2, Status.Value,
                                  Case.TagExpected, Case.FlagsExpected);
    EXPECT_TRUE(ExplainVerifyCase(Index, Hardware).empty()) << Case.Name;
    for (size_t Deviation = 0; Deviation < Deviations.size(); Deviation++) {
      uint16_t Cleared = Deviations[Deviation].NeverSet & Status.Value & Status.Mask;
      uint16_t Left = Deviations[Deviation].Unchanged & Case.FlagsMask;
      uint16_t Kept = Deviations[Deviation].Kept & Case.StatusBefore & ~Status.Value & Status.Mask;
      if (!Cleared && !Left && !Kept) continue;
      VerifyOutcome Outcome =
          Gave(Case, Case.Expected, Case.Expected2, uint16_t((Status.Value & ~Cleared) | Kept),
               Case.TagExpected, uint16_t(Case.FlagsExpected ^ Left));
      ASSERT_EQ(Outcome.Verdict, VerifyOutcome::Fail) << Case.Name;
      EXPECT_TRUE(Names(ExplainVerifyCase(Index, Outcome), int(Deviation)))
          << Deviations[Deviation].Name << " in " << Case.Group << ": " << Case.Name;
    }
    // Every full register tagged valid.
    uint16_t AllValid = 0;
    for (int Place = 0; Place < 16; Place += 2)
      if ((Case.TagExpected >> Place & 3) == 3) AllValid |= uint16_t(3 << Place);
    if (AllValid == Case.TagExpected) continue;
    VerifyOutcome Valid =
        Gave(Case, Case.Expected, Case.Expected2, Status.Value, AllValid, Case.FlagsExpected);
    ASSERT_EQ(Valid.Verdict, VerifyOutcome::Fail) << Case.Name;
    EXPECT_TRUE(Names(ExplainVerifyCase(Index, Valid), DeviationNamed("tags-valid"))) << Case.Name;
  }
}

// What no deviation gives stays unexplained: a result off by ulps with
// the status right, a status bit set that should be clear; two bits never
// set are named together.
TEST(VerifyExplain, WhatNoDeviationGivesStaysUnexplained) {
  const VerifyCase& Case = Find("arithmetic", "fadd pc24 ru: 1 + 2^-30");
  size_t Index = size_t(&Case - VerifyCases().data());
  ASSERT_EQ(Case.StatusExpected & 0x0220, 0x0220);  // rounded up: C1 and PE
  VerifyOutcome Off = Gave(Case, Plus(Case.Expected, 3 << 20), Case.Expected2, Case.StatusExpected,
                           Case.TagExpected, 0);
  ASSERT_EQ(Off.Verdict, VerifyOutcome::Fail);
  EXPECT_TRUE(ExplainVerifyCase(Index, Off).empty());
  VerifyOutcome Extra = Gave(Case, Case.Expected, Case.Expected2,
                             uint16_t(Case.StatusExpected | 0x0004), Case.TagExpected, 0);
  ASSERT_EQ(Extra.Verdict, VerifyOutcome::Fail);
  EXPECT_TRUE(ExplainVerifyCase(Index, Extra).empty());
  VerifyOutcome Bare = Gave(Case, Case.Expected, Case.Expected2,
                            uint16_t(Case.StatusExpected & ~0x0220), Case.TagExpected, 0);
  EXPECT_EQ(
      ExplainVerifyCase(Index, Bare),
      (std::vector<Explanation>{{DeviationNamed("c1-never-set"), DeviationNamed("pe-never-set")}}));
}

// Where deviations tie on a failure, the one that explains the most
// failures is named, whole combinations kept; a failure without
// candidates stays unexplained.
TEST(VerifyExplain, TiesGoToTheDeviationSeenMost) {
  const int A = 0, B = 1, C = 2;
  std::vector<std::vector<Explanation>> Candidates = {{{A}, {B}}, {{B}}, {{B}, {C}},
                                                      {{A}},      {},    {{A, C}, {B, C}}};
  EXPECT_EQ(ChooseExplanations(Candidates),
            (std::vector<Explanation>{{B}, {B}, {B}, {A}, {}, {B, C}}));
}

// Of the combinations naming the deviation seen most, the one whose other
// deviations explain the most failures besides.
TEST(VerifyExplain, ACombinationGoesWithTheDeviationsSeenMostBeside) {
  const int A = 0, B = 1, C = 2;
  std::vector<std::vector<Explanation>> Candidates = {{{A, B}, {A, C}}, {{C}}, {{C}}, {{A}}, {{A}}, {{A}}};
  EXPECT_EQ(ChooseExplanations(Candidates),
            (std::vector<Explanation>{{A, C}, {C}, {C}, {A}, {A}, {A}}));
}
