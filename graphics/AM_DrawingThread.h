#pragma once
// The editor thread: the one thread that may draw.
//
// The renderer keeps process-wide scratch state (the polygon filler's tables,
// the filters' work buffers) and is therefore not reentrant: every drawing
// context, colour and graphic is used on the editor thread only, which is the
// host's main thread. Debug builds check this at the entry of the drawing
// operations with AM_ASSERT_DRAWING_THREAD(); the first thread that draws
// becomes the editor thread unless the view manager bound one before.

#include <cassert>

namespace AM_DrawingThread {

/// [main] Makes the calling thread the editor thread; the view manager calls
/// it when it opens an editor, so a host that moves its main thread between
/// editor sessions is followed.
void bindToCurrentThread();

/// [any] True when the calling thread is the editor thread, or when none is
/// bound yet, in which case the calling thread becomes it.
bool claimOrCheck();

/// [any] True when the calling thread is the bound editor thread; false when
/// another thread is bound or none is.
bool isCurrent();

} // namespace AM_DrawingThread

/// Debug check at the entry of drawing operations: the caller is on the editor thread.
#define AM_ASSERT_DRAWING_THREAD() assert(AM_DrawingThread::claimOrCheck() && "drawing off the editor thread")
