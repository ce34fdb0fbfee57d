/*
 * Checks that readValidationResult rebuilds the error and hint lists of a ValidationResult from
 * XML text. Some tests pass markup written by hand and wrapped by document(). The
 * WrittenDocumentTest fixture sends a result through writeValidationResult first and reads that
 * output, so a disagreement between the two sides shows up.
 */
#include "validation/ValidationResultReader.h"

#include "host/HostSettings.h"
#include "host/HostTransfer.h"
#include "validation/ValidationResultWriter.h"
#include "validation/XmlError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelu2 {
namespace {

const std::string declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>";
const std::string rootStart = "<QernBearbeiteVorgang xmlns=\"http://" QERN_NAMESPACE_HOST
                              "/QernXML/1.0/QernBearbeiteVorgang\">";
const std::string rootEnd = "</QernBearbeiteVorgang>";

std::string document(const std::string& content) {
    return declaration + "\r\n" + rootStart + content + rootEnd;
}

ValidationMessage message(std::string ticket, std::string fachlicheId = "", std::string text = "") {
    ValidationMessage m;
    m.nutzdatenticket = std::move(ticket);
    m.fachlicheId = std::move(fachlicheId);
    m.text = std::move(text);
    return m;
}

std::vector<std::string> tickets(const std::vector<ValidationMessage>& messages) {
    std::vector<std::string> result;
    result.reserve(messages.size());
    for (const auto& m : messages)
        result.push_back(m.nutzdatenticket);
    return result;
}

// Empty input counts as a result with nothing in it, whereas text without markup raises XmlError
// in the next test.
TEST(ValidationResultReaderTest, AnEmptyTextIsAnEmptyResult) {
    EXPECT_EQ(readValidationResult(""), ValidationResult{});
}

// The third text ends inside the root start tag: 44 characters of declaration, 2 of line break and
// 14 of the tag make up the 60. The last text is well formed; its declaration naming UTF-8 is what
// sets it apart from the documents the other tests read.
TEST(ValidationResultReaderTest, UnreadableTextsFailWithOneMessage) {
    for (const std::string& text :
         {std::string("plain words without markup"), document("<Hinweis>"),
          document("<Hinweis><Text>a</Text></Hinweis>").substr(0, 60),
          std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
              .append(rootStart)
              .append(rootEnd)}) {
        SCOPED_TRACE(text);
        try {
            readValidationResult(text);
            ADD_FAILURE() << "no exception";
        } catch (const XmlError& e) {
            EXPECT_STREQ(e.what(), "Fehler beim Einlesen des XML-Dokuments");
        }
    }
}

// The writer lists hints only when the host's hint policy wants them.
class WrittenDocumentTest : public ::testing::Test {
protected:
    // Declared before funcs_, which takes its address: members are built in this order and
    // destroyed in reverse.
    qern::plugin2::host::HintPolicy policy_{true};
    qern::plugin2::host::HostFactoryFuncs funcs_{nullptr, &policy_};
    qern::plugin2::host::TransferState state;
};

TEST_F(WrittenDocumentTest, TheWorkedExamplesReadBack) {
    EXPECT_EQ(readValidationResult(writeValidationResult(state, ValidationResult{})),
              ValidationResult{});

    ValidationResult written;
    ValidationMessage error;
    error.feldidentifikator = "F1";
    error.text = "a<b";
    written.errors.push_back(error);
    written.hints.push_back(message("7", "H2"));
    const ValidationResult read = readValidationResult(writeValidationResult(state, written));

    // The ticket substitute is not mapped back to an empty field.
    error.nutzdatenticket = "-";
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0], error);
    ASSERT_EQ(read.hints.size(), 1u);
    EXPECT_EQ(read.hints[0], message("7", "H2"));
}

TEST_F(WrittenDocumentTest, EveryFieldReadsBackFromItsElement) {
    ValidationResult written;
    for (const bool hint : {false, true}) {
        ValidationMessage m;
        for (std::size_t k = 0; k < validationFields.size(); ++k) {
            // The number gives each field a value of its own, so two swapped members would be
            // noticed. The ampersand has to be escaped, and the two bytes above ASCII come back
            // unchanged only if both sides use the same encoding.
            m.*validationFields[k].member =
                std::string(hint ? "h" : "e") + std::to_string(k) + " & \xFC\xA4";
        }
        (hint ? written.hints : written.errors).push_back(m);
    }
    written.telenummer = "never read";
    const ValidationResult read = readValidationResult(writeValidationResult(state, written));
    // Cleared because the reader returns the two lists and leaves the identifiers empty.
    written.telenummer.clear();
    EXPECT_EQ(read, written);
}

TEST(ValidationResultReaderTest, EachListKeepsItsOwnDocumentOrder) {
    const ValidationResult read = readValidationResult(document(
        "<Hinweis><Nutzdatenticket>h1</Nutzdatenticket></Hinweis>"
        "<FehlerRegelpruefung><Nutzdatenticket>e1</Nutzdatenticket></FehlerRegelpruefung>"
        "<Hinweis><Nutzdatenticket>h2</Nutzdatenticket></Hinweis>"
        "<Erfolg/>"
        "<FehlerRegelpruefung><Nutzdatenticket>e2</Nutzdatenticket></FehlerRegelpruefung>"));
    EXPECT_EQ(tickets(read.errors), (std::vector<std::string>{"e1", "e2"}));
    EXPECT_EQ(tickets(read.hints), (std::vector<std::string>{"h1", "h2"}));
}

// Within a record the first element of a name wins, so the text is "first", and the id element
// belonging to the other kind of record is ignored. An empty record still gives a message, and the
// hint's missing ticket stays empty.
TEST(ValidationResultReaderTest, FieldsComeFromTheTableNotFromTheDocument) {
    const ValidationResult read = readValidationResult(
        document("<FehlerRegelpruefung><Text>first</Text><FachlicheHinweisId>no</"
                 "FachlicheHinweisId><FachlicheFehlerId>F9</FachlicheFehlerId>"
                 "<Text>second</Text><Nutzdatenticket>3</Nutzdatenticket></FehlerRegelpruefung>"
                 "<FehlerRegelpruefung/>"
                 "<Hinweis><FachlicheFehlerId>no</FachlicheFehlerId><Text><![CDATA[x<y]]></Text>"
                 "</Hinweis>"));
    ASSERT_EQ(read.errors.size(), 2u);
    EXPECT_EQ(read.errors[0], message("3", "F9", "first"));
    EXPECT_EQ(read.errors[1], ValidationMessage{});
    ASSERT_EQ(read.hints.size(), 1u);
    EXPECT_EQ(read.hints[0], message("", "", "x<y"));
}

// Records count as direct children of the expected root: the first text has another root, the
// third puts a hint one level too deep. The success element in the second adds nothing, even with
// a Telenummer inside.
TEST(ValidationResultReaderTest, OtherDocumentsGiveEmptyLists) {
    for (const std::string& text :
         {declaration + "<Andere><FehlerRegelpruefung><Text>x</Text></FehlerRegelpruefung>"
                        "</Andere>",
          document("<Erfolg><Telenummer>T1</Telenummer></Erfolg>"),
          document("<Gruppe><Hinweis><Text>deeper</Text></Hinweis></Gruppe>")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readValidationResult(text), ValidationResult{});
    }
}

}  // namespace
}  // namespace pelu2
