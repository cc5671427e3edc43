#pragma once

#include <QString>

// Names of the files in the ads folder, computed from the links the till sends.
// Each is a bare file name (never a path), so no link can reach outside the folder.

// The extension of a link's last path segment, lower case: a short run of ASCII
// letters and digits, or "" when there is none.
QString linkExtension(const QString &link);

// The cache file of an ad link: the end of its URL-safe base64 form and its
// extension. "" for an empty link.
QString cacheFileName(const QString &link);

// The file of a logo source: "logo_local_" and the id for "local:" and an id of
// 1 to 32 lower-case letters and digits; "logo_", a stable hash and the
// extension for a link. "" for an empty source or a malformed id.
QString logoFileName(const QString &source);
