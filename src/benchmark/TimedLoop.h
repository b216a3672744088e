// The frame of every timed loop, for the assembly files. A routine opened
// with TIMED_LOOP_BEGIN takes the base address as its one argument, keeps it
// in BASE, starts the cycle timer, runs its body IterationCount times with
// the counter in ecx, stops the timer and returns. Only the x87 sequence
// between the two macros is the routine's own.
#pragma once

// clang-format off
.intel_syntax noprefix

#if defined(_WIN32)
#define SYMBOL(Name) _##Name
#else
#define SYMBOL(Name) Name
#endif

#define ITERATION_COUNT 10000000

#if defined(__x86_64__)
#define BASE rbx
#define SCRATCH rax
// push rbx; mov rbx, rdi; call rel32; mov ecx, imm32
#define FRAME_HEAD_BYTES 14
.macro FRAME_ENTER
  push rbx
  mov rbx, rdi
.endm
.macro FRAME_LEAVE
  pop rbx
.endm
#else
#define BASE ebx
#define SCRATCH eax
// push ebx; mov ebx, [esp+8]; sub esp, 8; call rel32; mov ecx, imm32
#define FRAME_HEAD_BYTES 18
.macro FRAME_ENTER
  push ebx
  mov ebx, [esp + 8]
  sub esp, 8            // keeps the calls 16-byte aligned
.endm
.macro FRAME_LEAVE
  add esp, 8
  pop ebx
.endm
#endif

#if defined(_WIN32)
#define FUNCTION_TYPE(Name)
#define FUNCTION_SIZE(Name)
#else
#define FUNCTION_TYPE(Name) .type SYMBOL(Name), @function
#define FUNCTION_SIZE(Name) .size SYMBOL(Name), . - SYMBOL(Name)
#endif

// The padding sits in front of the entry, never executed, so the loop head
// starts a 64-byte line and the timed interval holds no filler.
#define TIMED_LOOP_BEGIN(Name)          \
  .text;                                \
  .p2align 6;                           \
  .skip 64 - FRAME_HEAD_BYTES, 0xCC;    \
  .globl SYMBOL(Name);                  \
  FUNCTION_TYPE(Name);                  \
SYMBOL(Name):                           \
  FRAME_ENTER;                          \
  call SYMBOL(ProfilerStart);           \
  mov ecx, ITERATION_COUNT;             \
.L##Name##Head:

#define TIMED_LOOP_END(Name)            \
  dec ecx;                              \
  jnz .L##Name##Head;                   \
  call SYMBOL(ProfilerStop);            \
  FRAME_LEAVE;                          \
  ret;                                  \
  .if (.L##Name##Head - SYMBOL(Name)) - FRAME_HEAD_BYTES; \
  .error "frame head of " #Name " is not FRAME_HEAD_BYTES long"; \
  .endif;                               \
  FUNCTION_SIZE(Name)

// The accumulator slot's address, formed anew wherever a kernel says so.
#define ACCUMULATOR_ADDRESS \
  mov SCRATCH, BASE;        \
  add SCRATCH, 16

// A plain subroutine of the kernels (SinTop, ExpTop): no frame.
#define SUBROUTINE_BEGIN(Name) \
  .text;                       \
  .p2align 4;                  \
  .globl SYMBOL(Name);         \
  FUNCTION_TYPE(Name);         \
SYMBOL(Name):

#define SUBROUTINE_END(Name) FUNCTION_SIZE(Name)

#if defined(_WIN32)
#define READ_ONLY_DATA .section .rdata, "dr"
#define NO_EXECUTABLE_STACK
#else
#define READ_ONLY_DATA .section .rodata
#define NO_EXECUTABLE_STACK .section .note.GNU-stack, "", @progbits
#endif
