#include "medianames.h"

#include <QUrl>

#include <algorithm>

namespace {

bool isAsciiAlnum(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// An uploaded logo's id becomes part of a file name, so only this form is taken.
bool isLocalId(const QString &id)
{
    if (id.isEmpty() || id.size() > 32)
        return false;
    return std::all_of(id.begin(), id.end(),
                       [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); });
}

// FNV-1a, 64 bits: the same number for the same link on every run and platform,
// which std::hash and qHash do not promise.
quint64 stableHash(const QByteArray &bytes)
{
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<quint8>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace

QString linkExtension(const QString &link)
{
    // Only the last path segment counts, and only a short run of letters and
    // digits: the extension becomes part of a file name in the ads folder.
    const QUrl url(link);
    if (!url.isValid())
        return {};
    const QString path = url.path(QUrl::FullyEncoded);
    const QString segment = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = segment.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    const QString extension = segment.mid(dot + 1);
    if (extension.isEmpty() || extension.size() > 8
        || !std::all_of(extension.begin(), extension.end(), isAsciiAlnum))
        return {};
    return extension.toLower();
}

QString cacheFileName(const QString &link)
{
    // An empty link would name the folder itself.
    if (link.isEmpty())
        return {};
    QString name = QString::fromLatin1(link.toUtf8().toBase64(QByteArray::Base64UrlEncoding
                                                              | QByteArray::OmitTrailingEquals));
    if (name.size() > 80)
        name = name.right(80);
    const QString extension = linkExtension(link);
    if (!extension.isEmpty())
        name += u'.' + extension;
    return name;
}

QString logoFileName(const QString &source)
{
    if (source.isEmpty())
        return {};
    if (source.startsWith(u"local:")) {
        const QString id = source.mid(6);
        return isLocalId(id) ? QStringLiteral("logo_local_") + id : QString();
    }
    QString name = QStringLiteral("logo_") + QString::number(stableHash(source.toUtf8()));
    const QString extension = linkExtension(source);
    if (!extension.isEmpty())
        name += u'.' + extension;
    return name;
}
