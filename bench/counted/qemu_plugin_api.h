// The few entry points of qemu's TCG plugin interface that insn_count.c
// uses, declared from qemu's documentation of that interface.  qemu loads a
// plugin with dlopen and resolves these against its own executable; it
// refuses one whose qemu_plugin_version lies outside the range it supports
// (Debian 12's qemu-user 7.2 takes up to version 1).
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The version of the interface a plugin is written for.
#define QEMU_PLUGIN_API_VERSION 1
// What a plugin exports for qemu to find: default visibility.
#define QEMU_PLUGIN_EXPORT __attribute__((visibility("default")))

typedef uint64_t qemu_plugin_id_t;

// What qemu tells qemu_plugin_install about itself; only the leading fields a
// plugin reads are declared.
typedef struct qemu_info_t {
    const char *target_name; // "aarch64", "arm", ...
    struct {
        int min, cur; // the plugin interface versions this qemu takes
    } version;
    bool system_emulation; // false under qemu-user
} qemu_info_t;

// A translation block being translated, and one of its instructions: valid
// only inside the translation callback.
struct qemu_plugin_tb;
struct qemu_plugin_insn;

// Called when qemu translates a block, once before all of its runs.
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
// Called once when the program exits.
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);

// What an inline operation does each time its block runs.
enum qemu_plugin_op {
    QEMU_PLUGIN_INLINE_ADD_U64, // *ptr += imm, as code in the block, with no call
};

// Has qemu call `cb` for every block it translates.
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
// The number of guest instructions in the block.
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
// The guest address of the block's first instruction.
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb *tb);
// The block's instruction `idx`, from 0.
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
// The instruction's bytes as they lie in guest memory, and how many.
const void *qemu_plugin_insn_data(const struct qemu_plugin_insn *insn);
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn *insn);
// Does `op` on *ptr with `imm` each time the block runs.
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, enum qemu_plugin_op op,
                                              void *ptr, uint64_t imm);
// Has qemu call `cb` with `userdata` when the program exits.
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);
// Writes to qemu's log: standard error, or the file of -D, and only with
// -d plugin.
void qemu_plugin_outs(const char *string);

// What the plugin itself exports.  The interface version it is written for:
extern QEMU_PLUGIN_EXPORT int qemu_plugin_version;
// Called by qemu when it loads the plugin, with the plugin's own arguments
// (-plugin FILE,KEY=VALUE,...), each "KEY=VALUE"; nonzero refuses the load.
QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                           char **argv);

#ifdef __cplusplus
}
#endif
