; The scene of scene.txt on the SNES, switching every 64 frames between 224
; lines and 448 interlaced lines (each line drawn twice).  Built with
; ca65/ld65 (snes.cfg); make_art.py makes the included data.
.p816
.smart

INIDISP = $2100
OBSEL   = $2101
BGMODE  = $2105
BG1SC   = $2107
BG2SC   = $2108
BG12NBA = $210b
BG1HOFS = $210d
BG1VOFS = $210e
BG2HOFS = $210f
BG2VOFS = $2110
VMAIN   = $2115
VMADD   = $2116
CGADD   = $2121
TM      = $212c
SETINI  = $2133
NMITIMEN = $4200
MDMAEN  = $420b
HVBJOY  = $4212
DMAP0   = $4300
BBAD0   = $4301
A1T0    = $4302
A1B0    = $4304
DAS0    = $4305

LAYER1_MAP = $1000                  ; VRAM word addresses
LAYER2_MAP = $1400

.segment "ZEROPAGE"
frames: .res 1

.segment "CODE"
reset:
    sei
    clc
    xce                             ; native mode
    rep #$38                        ; 16-bit A and X, binary
    .a16
    .i16
    ldx #$1fff
    txs
    lda #0
    tcd
    sep #$20
    .a8
    lda #$8f                        ; screen off while VRAM is written
    sta INIDISP
    stz NMITIMEN
    stz OBSEL
    lda #1                          ; mode 1: layers 1 and 2 of 16 colours
    sta BGMODE
    lda #(LAYER1_MAP >> 10) << 2
    sta BG1SC
    lda #(LAYER2_MAP >> 10) << 2
    sta BG2SC
    stz BG12NBA                     ; both layers' tiles at word 0
    ldx #BG1HOFS                    ; scroll 0 across, -1 down: the first
:   stz 0,x                         ; line shown is the map's line 0
    stz 0,x
    lda #$ff
    sta 1,x
    sta 1,x
    inx
    inx
    cpx #BG2VOFS+1
    bcc :-
    lda #$80                        ; VRAM address steps after the high byte
    sta VMAIN

    ldx #0
    stx VMADD
    ldx #tiles
    ldy #tiles_end - tiles
    jsr copy_to_vram
    ldx #LAYER1_MAP
    stx VMADD
    ldx #layer1
    ldy #2048
    jsr copy_to_vram
    ldx #LAYER2_MAP
    stx VMADD
    ldx #layer2
    ldy #2048
    jsr copy_to_vram

    stz CGADD
    stz DMAP0                       ; one register
    lda #<$2122
    sta BBAD0
    ldx #palette
    stx A1T0
    stz A1B0
    ldx #palette_end - palette
    stx DAS0
    lda #1
    sta MDMAEN

    lda #3                          ; layers 1 and 2 on the main screen
    sta TM
    stz SETINI
    stz frames
    jsr wait_for_vblank
    lda #$0f                        ; screen on, full brightness
    sta INIDISP

forever:
    jsr wait_for_vblank
    inc frames
    lda frames                      ; frames 64-127 of every 128 interlaced
    asl
    asl
    rol
    and #1
    sta SETINI
    bra forever

; Copies Y bytes from bank 0 address X to VRAM by DMA.
copy_to_vram:
    lda #1                          ; two registers, low and high byte
    sta DMAP0
    lda #<$2118
    sta BBAD0
    stx A1T0
    stz A1B0
    sty DAS0
    lda #1
    sta MDMAEN
    rts

; Returns at the start of the next vertical blank.
wait_for_vblank:
:   bit HVBJOY                      ; leave the current one
    bmi :-
:   bit HVBJOY
    bpl :-
    rts

unused_vector:
    rti

.segment "RODATA"
tiles:   .incbin "snes.chr"
tiles_end:
palette: .incbin "snes_palette.bin"
palette_end:
layer1:  .incbin "snes_map1.bin"
layer2:  .incbin "snes_map2.bin"

.segment "HEADER"
    .byte "SCANLINE50 SCENE     "       ; 21 characters
    .byte $20                           ; LoROM, slow
    .byte $00                           ; ROM only
    .byte $05                           ; 32 KiB
    .byte $00                           ; no RAM
    .byte $01                           ; North America
    .byte $00                           ; no licensee
    .byte $00                           ; version 0
    .word $ffff, $0000                  ; checksum complement and checksum (snes_checksum.py sets them)

.segment "VECTORS"
    .word 0, 0                                         ; native mode:
    .word unused_vector, unused_vector, unused_vector  ; COP, BRK, abort
    .word unused_vector, 0, unused_vector              ; NMI, -, IRQ
    .word 0, 0                                         ; emulation mode:
    .word unused_vector, 0, unused_vector, unused_vector ; COP, -, abort, NMI
    .word reset, unused_vector                         ; reset, IRQ/BRK
