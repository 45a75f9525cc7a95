// A program of known length for the plugin's test: 2 * 1000000 + 4
// instructions (4 before the loop's second turn, 2 a turn, 2 to exit).
    .text
    .global _start
_start:
    movz x0, #0x4240
    movk x0, #0xf, lsl #16 // 1000000
1:  subs x0, x0, #1
    b.ne 1b
    mov x8, #93 // exit(0)
    svc #0
