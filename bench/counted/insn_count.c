// A qemu TCG plugin that counts the guest instructions a program executes
// and writes "insns N" to qemu's log when it exits:
//   qemu-aarch64 -plugin libinsn_count.so -d plugin -D COUNT_FILE PROGRAM...
// Each translated block adds its length to one counter, inline, each time it
// runs.  One counter for every thread: the count is exact for a program of
// one thread.
//
// With the argument blocks=on (-plugin libinsn_count.so,blocks=on) it also
// counts the runs of each translated block and writes one line a block,
//   block VADDR RUNS BYTES,BYTES,...
// the address in hex, then each instruction's bytes in hex as they lie in
// memory, for block_cycles.py to model.  A block qemu translates again is
// written again: the reader adds them up.
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qemu_plugin_api.h"

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_API_VERSION;

static uint64_t executed;

// One translated block: its runs, counted inline, and its instructions.
struct Block {
    struct Block *next;
    uint64_t runs;
    uint64_t vaddr;
    char *text; // "BYTES,BYTES,..." in hex
};

static struct Block *blocks;
static int keepBlocks;

// The block's instructions as the line's last word.
static char *BlockText(const struct qemu_plugin_tb *tb) {
    const size_t n = qemu_plugin_tb_n_insns(tb);
    size_t length = 1;
    for (size_t i = 0; i < n; ++i)
        length += 2 * qemu_plugin_insn_size(qemu_plugin_tb_get_insn(tb, i)) + 1;
    char *text = malloc(length);
    if (text == NULL) abort();
    char *end = text;
    for (size_t i = 0; i < n; ++i) {
        const struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
        const unsigned char *bytes = qemu_plugin_insn_data(insn);
        if (i > 0) *end++ = ',';
        for (size_t b = 0; b < qemu_plugin_insn_size(insn); ++b)
            end += sprintf(end, "%02x", bytes[b]);
    }
    *end = '\0';
    return text;
}

static void Translated(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed,
                                             qemu_plugin_tb_n_insns(tb));
    if (!keepBlocks) return;
    struct Block *block = calloc(1, sizeof *block);
    if (block == NULL) abort();
    block->vaddr = qemu_plugin_tb_vaddr(tb);
    block->text = BlockText(tb);
    block->next = blocks;
    blocks = block;
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &block->runs, 1);
}

static void Exited(qemu_plugin_id_t id, void *userdata) {
    (void)id;
    (void)userdata;
    char line[32];
    snprintf(line, sizeof line, "insns %" PRIu64 "\n", executed);
    qemu_plugin_outs(line);
    for (const struct Block *block = blocks; block != NULL; block = block->next) {
        if (block->runs == 0) continue;
        const size_t length = strlen(block->text) + 64;
        char *text = malloc(length);
        if (text == NULL) abort();
        snprintf(text, length, "block %" PRIx64 " %" PRIu64 " %s\n", block->vaddr, block->runs,
                 block->text);
        qemu_plugin_outs(text);
        free(text);
    }
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                           char **argv) {
    if (info->system_emulation) return 1;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "blocks=on") == 0)
            keepBlocks = 1;
        else
            return 1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, Translated);
    qemu_plugin_register_atexit_cb(id, Exited, NULL);
    return 0;
}
