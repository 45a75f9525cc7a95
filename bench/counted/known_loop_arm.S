// A program of known length for the plugin's test: 2 * 1000000 + 4
// instructions (4 before the loop's second turn, 2 a turn, 2 to exit), in
// Thumb, as the armhf modules are built.
    .syntax unified
    .thumb
    .text
    .global _start
    .thumb_func
_start:
    movw r0, #0x4240
    movt r0, #0xf // 1000000
1:  subs r0, r0, #1
    bne 1b
    movs r7, #1 // exit(0)
    svc #0
