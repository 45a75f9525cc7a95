// A program of known length and modeled cycles for the plugin's tests:
// 12 * 1000000 + 5 instructions (3 before the loop, 12 a turn, 2 to exit),
// in Thumb, as the armhf modules are built.  A turn calls a chain of 8
// dependent adds and returns, 8 cycles on every model, and takes each
// block's branch: on the A53 and A55 models a branch issues in a cycle of
// its own (the call's, the return's, the loop's, and the subs before the
// loop's), 12 cycles a turn; on the A72 and N1 models the branches issue
// beside the adds, 10 a turn.  A call the model charged as one, or a branch
// it waited on for its flags, would show.
    .syntax unified
    .thumb
    .text
    .global _start
    .thumb_func
_start:
    movw r0, #0x4240
    movt r0, #0xf // 1000000
    movs r2, #1
1:  bl chain
    subs r0, r0, #1
    bne 1b
    movs r7, #1 // exit(0)
    svc #0

    .thumb_func
chain:
    .rept 8
    add r1, r1, r2
    .endr
    bx lr
