/*
 * Holds the launcher's replaceable messages in five languages and converts a single text between
 * UTF-8 and the bytes stored in a launcher file. MessageTable joins the built-in texts to the ids
 * and keys of core/launch_ids.h by position; the two finders and PresetText work on its rows.
 * EncodeOverride and DecodeOverride do not use the table: the first refuses bad input with
 * FormatError, the second takes whatever bytes are there and records what it met in
 * StoredOverride. The message table and the language list are built on first use and kept until
 * the program ends, so pointers into them stay good.
 */
#include "tools/config/message_overrides.h"

#include "tools/base/text_encoding.h"

#include "core/launch_ids.h"

#include <algorithm>

namespace tovemira {

// Row n of the texts belongs to id MSG_OVERRIDE_FIRST + n and to MESSAGE_KEYS[n], and nothing but
// the order ties them together: a row inserted or moved here needs the same change in
// core/launch_ids.h. The columns follow MessageLanguages(). A surplus row does not compile, but a
// lacking one does and leaves null pointers at the end, from which PresetText cannot build a
// string.
const std::vector<MessageInfo> &MessageTable() {
    // A fixed text that is followed by more (a path, the version window, the
    // system's text, a value's name) ends where that text joins it.
    static const char *const texts[MSG_CATALOGUE_SIZE][5] = {
        {"Cannot determine the path of the program file.",
          "Der Pfad der Programmdatei kann nicht ermittelt werden.",
          "Impossible de déterminer le chemin du fichier programme.",
          "No se puede determinar la ruta del archivo del programa.",
          "Não foi possível determinar aquivo exe."},
        {"Cannot find the file: ",
          "Die Datei wurde nicht gefunden: ",
          "Fichier introuvable : ",
          "No se encuentra el archivo: ",
          "Não foi possível encontrar o arquivo: "},
        {"No Java runtime was found, or javaw.exe is missing.",
          "Es wurde keine Java-Laufzeitumgebung gefunden, oder javaw.exe fehlt.",
          "Aucun environnement d'exécution Java n'a été trouvé, ou javaw.exe est absent.",
          "No se ha encontrado ningún entorno de ejecución de Java, o falta javaw.exe.",
          "Não foi possível encontrar uma JRE ou javaw.exe está faltando."},
        {"Java was found, but javaw.exe is missing.",
          "Java wurde gefunden, aber javaw.exe fehlt.",
          "Java a été trouvé, mais javaw.exe est absent.",
          "Se ha encontrado Java, pero falta javaw.exe.",
          "Java encontrado, mas javaw.exe está faltando."},
        {"No suitable Java version was found: ",
          "Es wurde keine passende Java-Version gefunden: ",
          "Aucune version de Java adaptée n'a été trouvée : ",
          "No se ha encontrado ninguna versión adecuada de Java: ",
          "Não foi possível encontrar Java versão "},
        {"Cannot read the splash screen's time-out.",
          "Die Anzeigedauer des Startbildschirms kann nicht gelesen werden.",
          "Impossible de lire la durée d'affichage de l'écran de démarrage.",
          "No se puede leer el tiempo de espera de la pantalla de bienvenida.",
          "Não foi possível ler o tempo limite da tela de abertura."},
        {"The splash screen's time-out is not valid.",
          "Die Anzeigedauer des Startbildschirms ist ungültig.",
          "La durée d'affichage de l'écran de démarrage n'est pas valide.",
          "El tiempo de espera de la pantalla de bienvenida no es válido.",
          "O tempo limite da tela de abertura é inválido."},
        {"Cannot load the splash screen.",
          "Der Startbildschirm kann nicht geladen werden.",
          "Impossible de charger l'écran de démarrage.",
          "No se puede cargar la pantalla de bienvenida.",
          "Não foi possível carregar a tela de abertura."},
        {"Cannot create the splash screen window.",
          "Das Fenster des Startbildschirms kann nicht erstellt werden.",
          "Impossible de créer la fenêtre de l'écran de démarrage.",
          "No se puede crear la ventana de la pantalla de bienvenida.",
          "Não foi possível criar a janela da tela de abertura."},
        {"The window title that closes the splash screen is too long.",
          "Der Fenstertitel, der den Startbildschirm schließt, ist zu lang.",
          "Le titre de fenêtre qui ferme l'écran de démarrage est trop long.",
          "El título de ventana que cierra la pantalla de bienvenida es demasiado largo.",
          "O título de janela que fecha a tela de abertura é longo demais."},
        {"Cannot start the application: the operation timed out.",
          "Die Anwendung kann nicht gestartet werden: Zeitüberschreitung.",
          "Impossible de démarrer l'application : le délai d'attente est dépassé.",
          "No se puede iniciar la aplicación: se agotó el tiempo de espera.",
          "Não foi possível iniciar a aplicação: tempo esgotado de operação."},
        {"An error occurred while starting the application:\n",
          "Beim Starten der Anwendung ist ein Fehler aufgetreten:\n",
          "Une erreur s'est produite au démarrage de l'application :\n",
          "Se produjo un error al iniciar la aplicación:\n",
          "Um erro ocorreu ao abrir a aplicação...\n"},
        {"Value too long: ",
          "Wert zu lang: ",
          "Valeur trop longue : ",
          "Valor demasiado largo: ",
          "Valor longo demais: "},
        {"path of the program file", "Pfad der Programmdatei", "chemin du fichier programme",
          "ruta del archivo del programa", "caminho do arquivo exe"},
        {"working directory", "Arbeitsverzeichnis", "répertoire de travail", "directorio de trabajo",
          "diretório de trabalho"},
        {"Java directory", "Java-Verzeichnis", "répertoire de Java", "directorio de Java", "diretório do Java"},
        {"minimum Java version", "Java-Mindestversion", "version minimale de Java", "versión mínima de Java",
          "versão mínima do Java"},
        {"maximum Java version", "Java-Höchstversion", "version maximale de Java", "versión máxima de Java",
          "versão máxima do Java"},
        {"Java options", "Java-Optionen", "options de Java", "opciones de Java", "opções do Java"},
        {"application arguments", "Argumente der Anwendung", "arguments de l'application",
          "argumentos de la aplicación", "argumentos da aplicação"},
        {"Java command line", "Java-Befehlszeile", "ligne de commande de Java", "línea de comandos de Java",
          "linha de argumentos do Java"},
        {"command-line arguments", "Befehlszeilenargumente", "arguments de la ligne de commande",
          "argumentos de la línea de comandos", "argumentos da linha de comando"},
        {"Cannot use the path of the program file: it contains characters this system does not support.",
          "Der Pfad der Programmdatei kann nicht verwendet werden: Er enthält Zeichen, die dieses System nicht "
          "unterstützt.",
          "Impossible d'utiliser le chemin du fichier programme : il contient des caractères que ce système ne "
          "prend pas en charge.",
          "No se puede usar la ruta del archivo del programa: contiene caracteres que este sistema no admite.",
          "O caminho do arquivo exe contém caracteres que o sistema não suporta."},
    };
    // Ids and keys are the launcher's own (core/launch_ids.h).
    static const std::vector<MessageInfo> table = [] {
        std::vector<MessageInfo> rows;
        // With the first id at 20, row 4 (no suitable Java version) gets id 24 and the fifth key.
        for (int n = 0; n < MSG_CATALOGUE_SIZE; n++) {
            MessageInfo info{uint16_t(MSG_OVERRIDE_FIRST + n), MESSAGE_KEYS[n], {}};
            // Only the pointers are copied; the literals they point to last as long as the
            // program.
            for (int l = 0; l < 5; l++) info.texts[l] = texts[n][l];
            rows.push_back(info);
        }
        return rows;
    }();
    return table;
}

// The result points into the static table, so the caller does not own it; an id outside the table
// gives null.
const MessageInfo *FindMessageById(uint16_t id) {
    for (const MessageInfo &m : MessageTable())
        if (m.id == id) return &m;
    return nullptr;
}

// Compares the characters, not the pointers, and the whole key with its case, so a key that
// differs only in capitals gives null.
const MessageInfo *FindMessageByKey(const std::string &key) {
    for (const MessageInfo &m : MessageTable())
        if (key == m.key) return &m;
    return nullptr;
}

// A language's position here is its index into MessageInfo::texts. Another language therefore also
// needs a new column in the texts, a larger array in MessageInfo and a higher bound in the loop
// that fills it.
const std::vector<std::string> &MessageLanguages() {
    static const std::vector<std::string> languages = {"en", "de", "fr", "es", "pt"};
    return languages;
}

// The position of the language picks the text: "fr" is at 2, so texts[2] is returned. The match is
// exact, so "FR" or "fr-CA" throws.
std::string PresetText(const MessageInfo &info, const std::string &language) {
    const std::vector<std::string> &languages = MessageLanguages();
    auto it = std::find(languages.begin(), languages.end(), language);
    // Must come before the subtraction below, which for end() would give 5, one past the last
    // text.
    if (it == languages.end()) throw FormatError("unknown language \"" + language + "\"");
    return info.texts[it - languages.begin()];
}

namespace {

// Low byte first, as UTF-16LE wants: 0x00E9 is added as E9 00. The unit must not exceed 0xFFFF, or
// the second byte would lose its upper bits.
void AppendUnit(std::string &out, uint32_t unit) {
    out += char(unit & 0xFF);
    out += char(unit >> 8);
}

}  // namespace

// The result is two bytes for each unit and two for the zero unit: "é" is two bytes in UTF-8 but
// one unit, so four bytes are stored. An empty text still gives the two zero bytes.
std::string EncodeOverride(const std::string &utf8) {
    // Read up to a NUL only: invalid UTF-8 before it is named first.
    size_t nul = utf8.find('\0');
    std::u16string units = Utf8ToUtf16(std::string_view(utf8).substr(0, nul));
    // A NUL inside the text would end it early, since DecodeOverride stops at the first zero unit.
    if (nul != std::string::npos) throw FormatError("must not contain a NUL character");
    // Counts units, not letters: a character beyond U+FFFF takes two. The zero unit is not yet
    // added, so it stays outside the limit.
    if (units.size() > MESSAGE_OVERRIDE_CAPACITY)
        throw FormatError("too long: " + std::to_string(units.size()) + " UTF-16 units, the launcher holds at most " +
                          std::to_string(MESSAGE_OVERRIDE_CAPACITY));
    std::string out;
    for (char16_t unit : units) AppendUnit(out, unit);
    AppendUnit(out, 0);
    return out;
}

// Does not insist on a terminator: without one, every whole unit counts as text and terminated
// stays false. The bytes 41 00 00 00 42 00 give the text "A", units 1, storedSize 6 and terminated
// true; what follows the zero unit is ignored.
StoredOverride DecodeOverride(ByteView data) {
    StoredOverride o;
    o.storedSize = uint32_t(data.size);
    std::u16string units;
    // Takes whole pairs only, so an odd last byte is dropped. Written as i + 1 < size because size
    // - 1 would wrap around for empty data.
    for (size_t i = 0; i + 1 < data.size; i += 2) {
        char16_t unit = char16_t(data.data[i] | data.data[i + 1] << 8);
        if (unit == 0) {
            o.terminated = true;
            break;
        }
        units += unit;
    }
    // Taken before the conversion, as the UTF-8 text may have a different length.
    o.units = units.size();
    bool replaced = false;
    // The flag is needed because U+FFFD in the result proves nothing: a stored text may hold that
    // character itself.
    o.text = Utf16ToUtf8(units, &replaced);
    o.valid = !replaced;
    return o;
}

}  // namespace tovemira
