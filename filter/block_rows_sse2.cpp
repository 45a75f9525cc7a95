// The block rows with SSE2, the baseline's, where the compiler's loops drew
// a row at a time and put the blocks together again for every row: the 3x
// row with several 16-bit shuffles for each store, the 3x vertical row as
// the 3x row and then every third pixel through a mask, at 3 to 6 times the
// store limit.  Here each vector of source pixels is loaded once and its
// blocks put together once for all of the line's rows (block_rows_sse.h).
#include "block_rows_sse.h"

const BlockRowSets kBlockRowsSse2 = kSse2Set<>;
