// File names in the ads folder come from links the till sends. Whatever the
// link, a name is a bare file name inside the folder, stable, of bounded
// length, and logo names and their extensions keep their forms.

#include "services/medianames.h"

#include <cstdlib>

namespace {

bool isBareName(const QString &name)
{
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0)) && name != u"."
        && name != u"..";
}

bool isShortLowerAlnum(const QString &text)
{
    if (text.size() > 8)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString link = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString extension = linkExtension(link);
    if (!isShortLowerAlnum(extension))
        std::abort();

    const QString cache = cacheFileName(link);
    if (cache.isEmpty() != link.isEmpty() || !isBareName(cache) || cache.size() > 80 + 1 + 8)
        std::abort();
    if (!extension.isEmpty() && !cache.endsWith(u'.' + extension))
        std::abort();

    const QString logo = logoFileName(link);
    if (!isBareName(logo) || (!logo.isEmpty() && !logo.startsWith(u"logo_")))
        std::abort();
    if (link.startsWith(u"local:")) {
        if (!logo.isEmpty() && logo != QStringLiteral("logo_local_") + link.mid(6))
            std::abort();
    } else if (logo.isEmpty() != link.isEmpty()) {
        std::abort();
    }

    if (cacheFileName(link) != cache || logoFileName(link) != logo)
        std::abort();
    return 0;
}
