/*
 * Turns request bodies from the till into JSON objects and logo uploads. decodeBody checks UTF-8,
 * parses with a depth limit, unwraps a "payload" member or form field, and parses a payload that
 * is still text once more. decodeLogo builds on it, then decodes base64 and checks the id, the
 * size and the image signature.
 */
#include "requestbody.h"

#include "http/formdecoding.h"
#include "models/formaterror.h"

#include <QRegularExpression>
#include <QStringDecoder>

using nlohmann::json;

namespace {

constexpr qsizetype maxLogoBytes = 2 * 1024 * 1024;
// Far deeper than any till sends, and shallow enough that nothing recursive
// over the value can exhaust the stack.
constexpr std::size_t maxJsonDepth = 256;

std::optional<json> parseJson(std::string_view text)
{
    // The parser reports each value's nesting depth here; throwing stops the parse and is caught
    // below as a refusal, and returning true keeps every value.
    const json::parser_callback_t depthGuard = [](int depth, json::parse_event_t, json &) {
        if (std::size_t(depth) > maxJsonDepth)
            throw FormatError("nesting too deep");
        return true;
    };
    try {
        // With exceptions off, bad syntax yields a discarded value instead of throwing.
        json value = json::parse(text, depthGuard, false);
        if (value.is_discarded())
            return std::nullopt;
        return value;
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

// The text form of a member, "" when it is absent or null.
QString textOf(const json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Any other member comes back as its JSON text, so the number 42 reads as "42".
    return QString::fromStdString(it->dump());
}

} // namespace

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

json decodeBody(const QByteArray &body)
{
    if (!isValidUtf8(body))
        throw FormatError("body is not UTF-8");

    json value;
    if (auto parsed = parseJson(std::string_view(body.constData(), size_t(body.size())))) {
        value = std::move(*parsed);
        if (value.is_object()) {
            const auto payload = value.find("payload");
            if (payload != value.end() && !payload->is_null())
                value = json(*payload);
        }
    } else if (const auto field = formField(body, "payload")) {
        value = field->toStdString();
    }

    // A payload sent as JSON text, such as "{\"a\":1}", is parsed a second time; only one level of
    // text is unwrapped.
    if (value.is_string()) {
        auto parsed = parseJson(value.get_ref<const std::string &>());
        if (!parsed)
            throw FormatError("payload is not JSON");
        value = std::move(*parsed);
    }
    if (!value.is_object())
        throw FormatError("payload is not an object");
    return value;
}

std::optional<LogoUpload> decodeLogo(const QByteArray &body)
{
    static const QRegularExpression validId(QStringLiteral("^[a-z0-9]{1,32}$"));
    LogoUpload upload;
    try {
        const json object = decodeBody(body);
        upload.id = textOf(object, "id");
        QByteArray data = textOf(object, "data").toUtf8();
        // With no comma indexOf gives -1, so mid(0) keeps the whole text.
        data = data.mid(data.indexOf(',') + 1); // a data link may come whole
        data.replace(' ', '+');                 // a form body turns "+" into spaces
        auto decoded = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        upload.image = std::move(*decoded);
    } catch (const FormatError &) {
        return std::nullopt;
    }
    // Checked after decoding, so an empty or oversized image, or an id such as "Logo" with an
    // upper-case letter, is refused the same way as bad base64.
    if (!validId.match(upload.id).hasMatch() || upload.image.isEmpty() || upload.image.size() > maxLogoBytes
        || !isImage(upload.image))
        return std::nullopt;
    return upload;
}

bool isImage(const QByteArray &bytes)
{
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() > 8 && at(0) == 0x89 && at(1) == 0x50 && at(2) == 0x4E)
        return true;
    if (bytes.size() > 3 && at(0) == 0xFF && at(1) == 0xD8)
        return true;
    return bytes.size() > 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
}
