// A qemu TCG plugin that counts the guest instructions a program executes
// and writes "insns N" to qemu's log when it exits:
//   qemu-aarch64 -plugin libinsn_count.so -d plugin -D COUNT_FILE PROGRAM...
// Each translated block adds its length to one counter, inline, each time it
// runs.  One counter for every thread: the count is exact for a program of
// one thread.
#include <inttypes.h>
#include <stdio.h>

#include "qemu_plugin_api.h"

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_API_VERSION;

static uint64_t executed;

static void Translated(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed,
                                             qemu_plugin_tb_n_insns(tb));
}

static void Exited(qemu_plugin_id_t id, void *userdata) {
    (void)id;
    (void)userdata;
    char line[32];
    snprintf(line, sizeof line, "insns %" PRIu64 "\n", executed);
    qemu_plugin_outs(line);
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                           char **argv) {
    (void)argv;
    if (argc != 0 || info->system_emulation) return 1;
    qemu_plugin_register_vcpu_tb_trans_cb(id, Translated);
    qemu_plugin_register_atexit_cb(id, Exited, NULL);
    return 0;
}
