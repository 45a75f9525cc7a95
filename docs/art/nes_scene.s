; The scene of scene.txt on the NES: one still screen, two sprites.
; Built with ca65/ld65 (nes.cfg); make_art.py makes the included data.

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
OAMADDR   = $2003
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
OAMDMA    = $4014
DMCFREQ   = $4010
SHADOW_OAM = $0200

.segment "HEADER"
    .byte "NES", $1a, 1, 1, 0, 0    ; 16 KiB program, 8 KiB tiles, mapper 0
    .res 8, 0

.segment "ZEROPAGE"
source: .res 2

.segment "CODE"
reset:
    sei
    cld
    ldx #$ff
    txs
    inx
    stx PPUCTRL
    stx PPUMASK
    stx DMCFREQ
    bit PPUSTATUS
:   bit PPUSTATUS               ; the PPU is ready after two frames
    bpl :-
:   bit PPUSTATUS
    bpl :-

    lda #$3f
    sta PPUADDR
    stx PPUADDR
:   lda palette,x
    sta PPUDATA
    inx
    cpx #32
    bne :-

    lda #$20                    ; the nametable and its attributes, 4 pages
    sta PPUADDR
    lda #0
    sta PPUADDR
    lda #<screen
    sta source
    lda #>screen
    sta source+1
    ldx #4
    ldy #0
:   lda (source),y
    sta PPUDATA
    iny
    bne :-
    inc source+1
    dex
    bne :-

:   lda sprites,x               ; x is 0 again
    sta SHADOW_OAM,x
    inx
    bne :-

:   bit PPUSTATUS               ; turn the picture on at the start of a frame
    bpl :-
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #>SHADOW_OAM
    sta OAMDMA
    lda #$80                    ; NMI on, both pattern tables at $0000
    sta PPUCTRL
    lda #$1e                    ; background and sprites, left column too
    sta PPUMASK
forever:
    jmp forever

nmi:
    pha
    lda #0
    sta OAMADDR
    lda #>SHADOW_OAM
    sta OAMDMA
    pla
irq:
    rti

.segment "RODATA"
palette: .incbin "nes_palette.bin"
screen:  .incbin "nes_map.bin"
sprites: .incbin "nes_oam.bin"

.segment "VECTORS"
    .word nmi, reset, irq

.segment "CHARS"
    .incbin "nes.chr"
