/*
 * Checks the launcher's error type through its outputs: the French sentence a player reads, the
 * debug text, the cause it reports, and the JSON string from error_to_string. Errors are built by
 * named factories, some with a text payload and some around an IoFailure, HttpFailure or
 * JsonFailure, then compared with literal expected texts. A disk failure's sentence is chosen from
 * the error number that ends the system's text, while the raw text goes to stderr. The tests share
 * no state.
 */
#include "lib/error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>

namespace daredove {
namespace {

TEST(DaredoveError, MessagesOfEveryKind) {
    // Used by both the spawn and the io rows: the same ENOENT reads as a missing Java program in
    // one and as a missing file or folder in the other.
    const IoFailure disk = IoFailure::from_errno(ENOENT);
    struct Case {
        DaredoveError error;
        const char* message;
        // The name of the kind, followed by the quoted payload in parentheses if it has one. A
        // wrapped failure nests, as in Io(IoFailure("...")).
        const char* debug;
    };
    // Row order matters: the loop compares each index with the number of the kind, so a kind added
    // in the middle needs its row at the same place.
    const Case cases[] = {
        {DaredoveError::not_signed_in(), "Aucun compte connecté.", "NotSignedIn"},
        {DaredoveError::no_quick_play(),
         "Ce mode ne se rejoint pas directement : passe par le Lobby.", "NoQuickPlay"},
        {DaredoveError::unknown_server(),
         "Ce serveur ne fait pas partie de ceux que tu as déjà rejoints.", "UnknownServer"},
        {DaredoveError::outdated(), "Une mise à jour du Brisel Daredove est nécessaire pour jouer.",
         "DaredoveOutdated"},
        {DaredoveError::manifest_unavailable(),
         "Impossible de récupérer la configuration du jeu. Vérifie ta connexion Internet.",
         "ManifestUnavailable"},
        {DaredoveError::manifest_signature(),
         "La configuration du jeu reçue n'est pas signée par Brisel Games : elle a été refusée.",
         "ManifestSignature"},
        {DaredoveError::unsupported_platform("linux-x64 java-runtime-delta"),
         "Système non pris en charge : linux-x64 java-runtime-delta.",
         "UnsupportedPlatform(\"linux-x64 java-runtime-delta\")"},
        {DaredoveError::invalid_version("index d'assets absent"),
         "Données de version invalides : index d'assets absent.",
         "InvalidVersion(\"index d'assets absent\")"},
        {DaredoveError::not_a_mod(""), "«  » n'est pas un mod Minecraft (.jar).", "NotAMod(\"\")"},
        {DaredoveError::no_update(), "Ce mod n'existe pas encore pour la version du serveur.",
         "NoUpdate"},
        {DaredoveError::corrupted("https://a.example/x.jar"),
         "Fichier corrompu après téléchargement : https://a.example/x.jar",
         "Corrupted(\"https://a.example/x.jar\")"},
        {DaredoveError::spawn(disk),
         "Java n'a pas pu démarrer : son programme est introuvable. Réessaie : le launcher "
         "vérifiera son installation.",
         "Spawn(IoFailure(\"No such file or directory (os error 2)\"))"},
        {DaredoveError::network(HttpFailure{"le serveur a répondu 503"}),
         "Erreur réseau : le serveur a répondu 503", "Network(HttpFailure(\"le serveur a répondu 503\"))"},
        {DaredoveError::json(JsonFailure{"trailing characters at line 1 column 3"}),
         "Fichier de version illisible : trailing characters at line 1 column 3",
         "Json(JsonFailure(\"trailing characters at line 1 column 3\"))"},
        {DaredoveError::io(disk),
         "Erreur disque : un fichier ou un dossier attendu est introuvable : il a peut-être été "
         "déplacé ou supprimé. Réessaie.",
         "Io(IoFailure(\"No such file or directory (os error 2)\"))"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // For example, no_update must be number 9 and io number 14.
        EXPECT_EQ(static_cast<std::size_t>(c.error.kind()), i);
        EXPECT_EQ(c.error.message(), c.message);
        EXPECT_EQ(c.error.debug(), c.debug);
        // The command error is the message as a JSON string, nothing else.
        EXPECT_EQ(error_to_string(c.error), nlohmann::json(c.message).dump());
    }
}

TEST(DaredoveError, DiskFailuresAPlayerCanActOnAreSaidInFrenchAndLoggedAsTheSystemSaysThem) {
    struct Case {
        int error_number;
        const char* message;
    };
    // Each error number goes through IoFailure::from_errno first, so the rows test the whole way
    // from the number to the system's text and on to the sentence.
    const Case cases[] = {
        {ENOSPC, "Erreur disque : le disque est plein. Libère de la place, puis réessaie."},
        {EROFS,
         "Erreur disque : le disque est en lecture seule : le launcher ne peut pas y écrire."},
        {ENOTDIR,
         "Erreur disque : un fichier se trouve là où le launcher attend un dossier. Renomme-le ou "
         "déplace-le, puis réessaie."},
        {EACCES,
         "Erreur disque : accès refusé : le launcher n'a pas le droit de modifier ce fichier ou ce "
         "dossier."},
        {EIO,
         "Erreur disque : le disque n'a pas pu lire ou écrire des données (il est peut-être abîmé "
         "ou débranché). Vérifie le disque, puis réessaie."},
        {ENOENT,
         "Erreur disque : un fichier ou un dossier attendu est introuvable : il a peut-être été "
         "déplacé ou supprimé. Réessaie."},
        {EISDIR,
         "Erreur disque : un dossier se trouve là où le launcher attend un fichier. Renomme-le ou "
         "déplace-le, puis réessaie."},
        // Every other error of the system: one general sentence.
        {ELOOP,
         "Erreur disque : le launcher n'a pas pu lire ou écrire un de ses fichiers. Vérifie le "
         "disque, puis réessaie."},
    };
    for (const Case& c : cases) {
        const IoFailure failure = IoFailure::from_errno(c.error_number);
        const DaredoveError error = DaredoveError::io(failure);
        EXPECT_EQ(error.message(), c.message);
        // Only message() is put into French; text() still gives the system's wording, which the
        // log line below relies on.
        EXPECT_EQ(error.text(), failure.text);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(error_to_string(error), nlohmann::json(c.message).dump());
        // Reading the capture also ends it, so each row sees just the line written by its own
        // call.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[disque] " + failure.text + "\n");
    }

    // A text without the system's error number is the launcher's own: shown as it stands, and
    // nothing more logged.
    const DaredoveError own = DaredoveError::io(IoFailure::custom("unknown path"));
    ::testing::internal::CaptureStderr();
    // The disk prefix is still added; only the part after it is left as given.
    EXPECT_EQ(error_to_string(own), "\"Erreur disque : unknown path\"");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(disk_failure_text("unknown path"), "unknown path");
    // The number counts only at the end of the text. Here "later" follows "(os error 28)", so the
    // text comes back unchanged instead of becoming the full-disk sentence.
    EXPECT_EQ(disk_failure_text("No space left (os error 28) later"),
              "No space left (os error 28) later");
}

// A source is a cause that can be reported separately from the message. Spawn wraps a failure as
// io does, yet gives null, and a plain text payload such as a URL is no source either.
TEST(DaredoveError, OnlyWrappedFailuresOtherThanSpawnReportASource) {
    const IoFailure disk = IoFailure::from_errno(EACCES);
    EXPECT_EQ(DaredoveError::spawn(disk).source(), nullptr);
    ASSERT_NE(DaredoveError::io(disk).source(), nullptr);
    // The pointer is used within the expression that builds the error, so it isn't kept beyond the
    // life of that temporary.
    EXPECT_EQ(*DaredoveError::io(disk).source(), disk.text);
    // Spawn reports no source but still carries the system's text, available through text().
    EXPECT_EQ(DaredoveError::spawn(disk).text(), DaredoveError::io(disk).text());
    EXPECT_NE(DaredoveError::network(HttpFailure{"x"}).source(), nullptr);
    EXPECT_EQ(DaredoveError::corrupted("u").source(), nullptr);
}

TEST(DaredoveError, AlternateDebugPutsThePayloadOnItsOwnLine) {
    // The payload is indented by four spaces and followed by a comma. A kind without a payload, as
    // in the next check, has no parentheses in either form.
    EXPECT_EQ(DaredoveError::not_a_mod("a.zip").debug(true), "NotAMod(\n    \"a.zip\",\n)");
    EXPECT_EQ(DaredoveError::no_update().debug(true), "NoUpdate");
}

TEST(DaredoveError, InvalidUtf8InAFileNameStillGivesAJsonString) {
    // The byte 0xFF never occurs in UTF-8, and dump() of nlohmann::json throws on such input with
    // its default error handler. A file name can hold such bytes, so the conversion must still
    // give a parseable string.
    const std::string text = error_to_string(DaredoveError::not_a_mod("bad\xff.jar"));
    EXPECT_EQ(text.front(), '"');
    EXPECT_TRUE(nlohmann::json::accept(text));
}

}  // namespace
}  // namespace daredove
