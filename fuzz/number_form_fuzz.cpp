// NumberForm against the form written out again (NumberModel.h) and the C
// library's conversion: the same length, the same correctly rounded value, and
// the four entry points agreeing with each other.
#include "data/NumberForm.h"

#include "FuzzInput.h"
#include "NumberModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* first = text.data();
    const char* last = first + text.size();

    bool atEnd = false;
    const std::size_t length = NumberForm::Measure(first, last, &atEnd);
    FUZZ_CHECK(length == ModelNumberLength(text));

    float model = 0.0f;
    const bool fits = length > 0 && ModelNumberValue(std::string_view(text).substr(0, length), model);

    float read = 0.0f;
    const std::size_t readLength = NumberForm::Read(first, last, read);
    float parsed = 0.0f;
    bool parseAtEnd = false;
    const std::size_t parseLength = NumberForm::Parse(first, last, parsed, &parseAtEnd);
    FUZZ_CHECK(parseAtEnd == atEnd);
    if (fits) {
        FUZZ_CHECK(readLength == length);
        FUZZ_CHECK(parseLength == length);
        FUZZ_CHECK(SameNumber(read, model));
        FUZZ_CHECK(SameNumber(parsed, model));
        float value = 0.0f;
        FUZZ_CHECK(NumberForm::Value(first, first + length, value));
        FUZZ_CHECK(SameNumber(value, model));
    } else {
        // No number, or one too large for a float.
        FUZZ_CHECK(readLength == 0);
        FUZZ_CHECK(parseLength == 0);
    }

    // When the number is known to have ended, no further text can lengthen it.
    if (!atEnd) {
        for (const char* more : {"0", ".", "e", "e5", "E-7", "+", "1.5"}) {
            const std::string longer = text + more;
            FUZZ_CHECK(NumberForm::Measure(longer.data(), longer.data() + longer.size()) == length);
        }
    }
    return 0;
}
