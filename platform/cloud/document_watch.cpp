/*
 * Ends a watch once; deletion waits for the event loop, so a slot may cancel the watch that is
 * calling it.
 */
#include "platform/cloud/document_watch.h"

void DocumentWatch::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    deleteLater();
}
