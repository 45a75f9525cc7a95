// A program of known length and modeled cycles for the plugin's tests:
// 12 * 1000000 + 5 instructions (3 before the loop, 12 a turn, 2 to exit).
// A turn calls a chain of 8 dependent adds and returns, 8 cycles on every
// model, and takes each block's branch: on the A53 and A55 models a branch
// issues in a cycle of its own (the call's, the return's, the loop's, and
// the subs before the loop's), 12 cycles a turn; on the A72 and N1 models
// the branches issue beside the adds, 10 a turn.  A call the model charged
// as one, or a branch it waited on for its flags, would show.
    .text
    .global _start
_start:
    movz x0, #0x4240
    movk x0, #0xf, lsl #16 // 1000000
    mov x2, #1
1:  bl chain
    subs x0, x0, #1
    b.ne 1b
    mov x8, #93 // exit(0)
    svc #0

chain:
    .rept 8
    add x1, x1, x2
    .endr
    ret
