// Form bodies and query strings. The input is split into a field name and a
// form text; besides surviving any text, a value percent-encoded into a form
// must come back out unchanged, and a query parameter never keeps a "?".

#include "http/formdecoding.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string nameText = input.ConsumeRandomLengthString(64);
    const std::string formText = input.ConsumeRemainingBytesAsString();
    const QByteArray name = QByteArray::fromStdString(nameText);
    const QByteArray form = QByteArray::fromStdString(formText);

    (void)formField(form, name);
    if (queryParam(form, name).contains(u'?'))
        std::abort();

    // The field goes after another one, so the search has to pass a pair first.
    if (name.isEmpty() || name == "x")
        return 0;
    const QByteArray encoded = "x=1&" + name.toPercentEncoding() + '=' + form.toPercentEncoding() + "&x=2";
    const auto value = formField(encoded, name);
    if (!value || *value != form)
        std::abort();
    return 0;
}
