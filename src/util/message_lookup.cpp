/*
 * Routes Message calls to one process-wide source, answering MissingText while none is set;
 * SetMessageSource swaps it and hands back the previous one.
 */
#include "util/message_lookup.h"

namespace orvane {

namespace {
TMessageSource& Source() {
    static TMessageSource source;
    return source;
}
}  // namespace

QString Message(const QString& key) { return Source() ? Source()(key) : MissingText; }

TMessageSource SetMessageSource(TMessageSource source) {
    TMessageSource previous = std::move(Source());
    Source() = std::move(source);
    return previous;
}

}  // namespace orvane
