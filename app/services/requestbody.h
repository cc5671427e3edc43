#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Reading what the till sends in a request body. Everything here is pure: bytes
// in, a value or a refusal out, so it can be checked on any input on its own.

bool isValidUtf8(const QByteArray &bytes);

// The JSON object a body carries: the object itself, wrapped in "payload" as an
// object or as JSON text, as a JSON text body, or as a form field "payload".
// Throws FormatError when there is none.
nlohmann::json decodeBody(const QByteArray &body);

struct LogoUpload
{
    QString id;
    QByteArray image;
};

// An uploaded logo: a lower-case id and a PNG, JPEG or WebP image of at most
// 2 MiB in base64, possibly as a whole data link. None when anything is off.
std::optional<LogoUpload> decodeLogo(const QByteArray &body);

// Whether the bytes begin like a PNG, JPEG or WebP image.
bool isImage(const QByteArray &bytes);
