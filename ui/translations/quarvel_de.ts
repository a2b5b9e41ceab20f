<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>quarvel::Error</name>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>Ungültiger Dateiname</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Zu viele geöffnete Dateien</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>Dateizugriff verweigert</translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation>Lesen über das Dateiende hinaus</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Datenträger voll</translation>
    </message>
    <message>
        <source>Range check error</source>
        <translation>Fehler bei Bereichsprüfung</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Zu wenig Arbeitsspeicher</translation>
    </message>
    <message>
        <source>Unexpected failure</source>
        <translation>Unerwarteter Fehler</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::FileListModel</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Packed Size</source>
        <translation>Gepackt</translation>
    </message>
    <message>
        <source>Compression</source>
        <translation>Kompression</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>FullSourcePath</source>
        <translation>Vollständiger Quellpfad</translation>
    </message>
    <message>
        <source>Startpos</source>
        <translation>Startposition</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::FilterField</name>
    <message>
        <source>Filter by name (Ctrl+F)</source>
        <translation>Nach Namen filtern (Strg+F)</translation>
    </message>
    <message>
        <source>Filter by name</source>
        <translation>Nach Namen filtern</translation>
    </message>
    <message>
        <source>Shows only the files whose name holds the text or matches the pattern</source>
        <translation>Zeigt nur die Dateien, deren Name den Text enthält oder auf das Muster passt</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::HexView</name>
    <message>
        <source>Bytes of the file</source>
        <translation>Bytes der Datei</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::OpenAndPutBack</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Cannot make a private folder for the copies: %1</source>
        <translation>Der private Ordner für die Kopien kann nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>%1 cannot be opened: its name is unsafe</source>
        <translation>%1 kann nicht geöffnet werden: Sein Name ist unsicher</translation>
    </message>
    <message>
        <source>No program of the desktop opens %1</source>
        <translation>Kein Programm der Arbeitsumgebung öffnet %1</translation>
    </message>
    <message>
        <source>Putting back %1</source>
        <translation>Zurücklegen von %1</translation>
    </message>
    <message>
        <source>%1 has changed. Put it back into %2?</source>
        <translation>%1 wurde geändert. In %2 zurücklegen?</translation>
    </message>
    <message>
        <source>Put back</source>
        <translation>Zurücklegen</translation>
    </message>
    <message>
        <source>Not now</source>
        <translation>Nicht jetzt</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::PictureView</name>
    <message>
        <source>Fit to window</source>
        <translation>An Fenster anpassen</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>%1 × %2 pixels, %3 bits, %4; %5</source>
        <translation>%1 × %2 Pixel, %3 Bit, %4; %5</translation>
    </message>
    <message>
        <source>alpha</source>
        <translation>Alphakanal</translation>
    </message>
    <message>
        <source>no alpha</source>
        <translation>kein Alphakanal</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::ProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::RenameDialog</name>
    <message>
        <source>a name cannot be empty</source>
        <translation>ein Name darf nicht leer sein</translation>
    </message>
    <message>
        <source>&quot;\&quot; separates folders on the game&apos;s platform</source>
        <translation>„\“ trennt Ordner auf der Plattform des Spiels</translation>
    </message>
    <message>
        <source>&quot;/&quot; separates folders</source>
        <translation>„/“ trennt Ordner</translation>
    </message>
    <message>
        <source>a name cannot hold a zero byte</source>
        <translation>ein Name darf kein Nullbyte enthalten</translation>
    </message>
    <message>
        <source>the name is longer than %1 bytes, the most an archive can store</source>
        <translation>der Name ist länger als %1 Bytes, mehr kann ein Archiv nicht speichern</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has no form in Windows-1252, the code page of the archive&apos;s names</source>
        <translation>„%1“ lässt sich in Windows-1252, der Codepage der Namen im Archiv, nicht darstellen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>New name of &quot;%1&quot;:</source>
        <translation>Neuer Name für „%1“:</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::RunCommand</name>
    <message>
        <source>No archive is open.</source>
        <translation>Es ist kein Archiv geöffnet.</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::SoundView</name>
    <message>
        <source> (the data is cut short)</source>
        <translation> (die Daten sind abgeschnitten)</translation>
    </message>
    <message>
        <source> (not decoded)</source>
        <translation> (nicht dekodiert)</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Only 8- and 16-bit PCM sounds can be played.</source>
        <translation>Nur 8- und 16-Bit-PCM-Klänge können abgespielt werden.</translation>
    </message>
    <message>
        <source>This sound&apos;s block layout cannot be played.</source>
        <translation>Die Blockanordnung dieses Klangs kann nicht abgespielt werden.</translation>
    </message>
    <message>
        <source>No audio output is available: the sound cannot be played here.</source>
        <translation>Keine Audioausgabe verfügbar: Der Klang kann hier nicht abgespielt werden.</translation>
    </message>
    <message>
        <source>The audio output cannot play this format.</source>
        <translation>Die Audioausgabe kann dieses Format nicht abspielen.</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>Wird abgespielt</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::StatusBar</name>
    <message>
        <source>New archive created</source>
        <translation>Neues Archiv angelegt</translation>
    </message>
    <message>
        <source>No new archive created</source>
        <translation>Kein neues Archiv angelegt</translation>
    </message>
    <message>
        <source>Multiple Sources selected</source>
        <translation>Mehrere Quellen gewählt</translation>
    </message>
    <message>
        <source>No multiple sources selected</source>
        <translation>Keine mehreren Quellen gewählt</translation>
    </message>
    <message>
        <source>Clicked into filelist</source>
        <translation>In die Dateiliste geklickt</translation>
    </message>
    <message>
        <source>Best compression</source>
        <translation>Starke Kompression</translation>
    </message>
    <message>
        <source>Medium compression</source>
        <translation>Mittlere Kompression</translation>
    </message>
    <message>
        <source>Fast compression</source>
        <translation>Schnelle Kompression</translation>
    </message>
    <message>
        <source>No compression</source>
        <translation>Keine Kompression</translation>
    </message>
    <message>
        <source>Add cancelled: the archive is as it was</source>
        <translation>Hinzufügen abgebrochen: Das Archiv ist unverändert</translation>
    </message>
    <message>
        <source>Delete cancelled: every archive not yet compacted is as it was</source>
        <translation>Löschen abgebrochen: Jedes noch nicht verdichtete Archiv ist unverändert</translation>
    </message>
    <message>
        <source>1 file added</source>
        <translation>1 Datei hinzugefügt</translation>
    </message>
    <message>
        <source>%1 files added</source>
        <translation>%1 Dateien hinzugefügt</translation>
    </message>
    <message>
        <source>1 file deleted</source>
        <translation>1 Datei gelöscht</translation>
    </message>
    <message>
        <source>%1 files deleted</source>
        <translation>%1 Dateien gelöscht</translation>
    </message>
    <message>
        <source> (read only)</source>
        <translation> (schreibgeschützt)</translation>
    </message>
    <message>
        <source>Replace cancelled: the archive is as it was</source>
        <translation>Ersetzen abgebrochen: Das Archiv ist unverändert</translation>
    </message>
    <message>
        <source> (too large to undo)</source>
        <translation> (zu groß zum Rückgängigmachen)</translation>
    </message>
    <message>
        <source> (too far along to cancel)</source>
        <translation> (zu weit fortgeschritten zum Abbrechen)</translation>
    </message>
    <message>
        <source>1 file replaced</source>
        <translation>1 Datei ersetzt</translation>
    </message>
    <message>
        <source>%1 files replaced</source>
        <translation>%1 Dateien ersetzt</translation>
    </message>
    <message>
        <source>renamed to %1</source>
        <translation>umbenannt in %1</translation>
    </message>
    <message>
        <source>undone</source>
        <translation>rückgängig gemacht</translation>
    </message>
    <message>
        <source>%1 opened from its copy &quot;%2&quot;</source>
        <translation>%1 aus seiner Kopie „%2“ geöffnet</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::TAboutWindow</name>
    <message>
        <source>About Quarvel</source>
        <translation>Über Quarvel</translation>
    </message>
    <message>
        <source>Vorbelt Giants archive editor</source>
        <translation>Vorbelt-Archiveditor für Giants</translation>
    </message>
    <message>
        <source>© 2026 the Quarvel developers
see help for details</source>
        <translation>© 2026 die Quarvel-Entwickler
Einzelheiten in der Hilfe</translation>
    </message>
    <message>
        <source>Three cheers for the makers of Giants: Citizen Kabuto, and a big hello to everyone who keeps on playing it!</source>
        <translation>Ein dreifaches Hoch auf die Macher von Giants: Citizen Kabuto und herzliche Grüße an alle, die es noch immer spielen!</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::TExtractForm</name>
    <message>
        <source>Extract to...</source>
        <translation>Entpacken nach...</translation>
    </message>
    <message>
        <source>Extract to:</source>
        <translation>Entpacken nach:</translation>
    </message>
    <message>
        <source>all files</source>
        <translation>alle Dateien</translation>
    </message>
    <message>
        <source>selected files</source>
        <translation>ausgewählte Dateien</translation>
    </message>
    <message>
        <source>Overwrite existing files</source>
        <translation>Vorhandene Dateien überschreiben</translation>
    </message>
    <message>
        <source>Extract</source>
        <translation>Entpacken</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Extracting %1 to &quot;%2&quot;</source>
        <translation>Entpacken von %1 nach „%2“</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 Datei</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::TGZPMainWindow</name>
    <message>
        <source>Giants archives (*.GZP)|*.gzp</source>
        <translation>Giants-Archive (*.GZP)|*.gzp</translation>
    </message>
    <message>
        <source>Giants files (*.ANM;*.GB2;*.GBS;*.GTI;*.SKN;*.TGA;*.WAV)|*.ANM;*.GB2;*.GBS;*.GTI;*.SKN;*.TGA;*.WAV|All files (*.*)|*.*</source>
        <translation>Giants-Dateien (*.ANM;*.GB2;*.GBS;*.GTI;*.SKN;*.TGA;*.WAV)|*.ANM;*.GB2;*.GBS;*.GTI;*.SKN;*.TGA;*.WAV|Alle Dateien (*.*)|*.*</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Extract</source>
        <translation>Entpacken</translation>
    </message>
    <message>
        <source>Multi-source</source>
        <translation>Mehrere Quellen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Makes a new, empty archive</source>
        <translation>Legt ein neues, leeres Archiv an</translation>
    </message>
    <message>
        <source>Opens an archive and lists its files</source>
        <translation>Öffnet ein Archiv und listet seine Dateien auf</translation>
    </message>
    <message>
        <source>Adds files to the open archive</source>
        <translation>Fügt dem geöffneten Archiv Dateien hinzu</translation>
    </message>
    <message>
        <source>Writes files of the list into a folder</source>
        <translation>Schreibt Dateien der Liste in einen Ordner</translation>
    </message>
    <message>
        <source>Lists the files of several archives together</source>
        <translation>Listet die Dateien mehrerer Archive gemeinsam auf</translation>
    </message>
    <message>
        <source>Shows the help window</source>
        <translation>Zeigt das Hilfefenster</translation>
    </message>
    <message>
        <source>Shows the program&apos;s version and author</source>
        <translation>Zeigt Version und Urheber des Programms</translation>
    </message>
    <message>
        <source>Compression</source>
        <translation>Kompression</translation>
    </message>
    <message>
        <source>(for adding)</source>
        <translation>(für Neues)</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Stark</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>Fast</source>
        <translation>Schnell</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Please note that good compression may take forever</source>
        <translation>Bitte beachten: Gute Kompression kann sehr lange dauern</translation>
    </message>
    <message>
        <source>How strongly added files are compressed</source>
        <translation>Wie stark hinzugefügte Dateien komprimiert werden</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>Hinzufügen...</translation>
    </message>
    <message>
        <source>Delete...</source>
        <translation>Löschen...</translation>
    </message>
    <message>
        <source>Extract...</source>
        <translation>Entpacken...</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Deselect all</source>
        <translation>Auswahl aufheben</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 Datei</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>Listing %1</source>
        <translation>Auflisten von %1</translation>
    </message>
    <message>
        <source>Listing %1 together</source>
        <translation>Gemeinsames Auflisten von %1 Archiven</translation>
    </message>
    <message>
        <source>Adding %1 to %2</source>
        <translation>Hinzufügen von %1 zu %2</translation>
    </message>
    <message>
        <source>Deleting %1</source>
        <translation>Löschen von %1</translation>
    </message>
    <message>
        <source>Replace...</source>
        <translation>Ersetzen...</translation>
    </message>
    <message>
        <source>Rename...</source>
        <translation>Umbenennen...</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>Replacing %1 in %2</source>
        <translation>Ersetzen von %1 in %2</translation>
    </message>
    <message>
        <source>Undoing the last change</source>
        <translation>Die letzte Änderung wird rückgängig gemacht</translation>
    </message>
    <message>
        <source>No recent archives</source>
        <translation>Keine zuletzt geöffneten Archive</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::THelpScreen</name>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Welcome to Quarvel 0.05!

Quarvel edits the GZP archives in which the game Giants: Citizen Kabuto keeps its data files, its pictures and its sounds. It supports everything you need to edit them fully: you can create archives, list them, add files to them, delete files from them and extract files out of them.

The window follows the familiar style of archive managers. That style was chosen because most people already know their way around it, so there is little to learn.

A GZP archive holds no sub-folders: every file lies at its top level. That is why you will find no controls for folders here.

A word of warning: careless changes to the game&apos;s own archives can keep the game from starting. Keep copies of the archives you change. Should the game no longer start, reinstalling it puts things right again.</source>
        <translation>Willkommen bei Quarvel 0.05!

Quarvel bearbeitet die GZP-Archive, in denen das Spiel Giants: Citizen Kabuto seine Datendateien, seine Bilder und seine Klänge aufbewahrt. Es kann alles, was Sie zum vollständigen Bearbeiten brauchen: Sie können Archive anlegen, auflisten, Dateien hinzufügen, Dateien löschen und Dateien entpacken.

Das Fenster folgt dem vertrauten Stil von Archivprogrammen. Dieser Stil wurde gewählt, weil sich die meisten darin schon auskennen; so gibt es wenig zu lernen.

Ein GZP-Archiv enthält keine Unterordner: Jede Datei liegt auf der obersten Ebene. Darum finden Sie hier keine Bedienelemente für Ordner.

Eine Warnung: Unbedachte Änderungen an den Archiven des Spiels können verhindern, dass das Spiel startet. Behalten Sie Kopien der Archive, die Sie ändern. Startet das Spiel nicht mehr, bringt eine Neuinstallation alles wieder in Ordnung.</translation>
    </message>
    <message>
        <source>File list</source>
        <translation>Dateiliste</translation>
    </message>
    <message>
        <source>The list shows every file held in the open GZP archives.

Click a column header to sort the list by that column. A click on a file selects it; hold Shift to extend the selection, or hold Ctrl while you click to add a file to the selection or to take it out again. Right-click the selection for further commands.

The columns:
Name: the name of the file.
Type: the file&apos;s extension.
Source: the archive the file comes from. When several archive names stand here, the file is taken from the first of them; the files of the same name in the others were overridden.
Size: the size of the file once it is extracted.
Packed Size: the room the file takes up inside the archive.
Compression: the packed size as a percentage of the unpacked size.
Date: not correct yet; please ignore it for now.
FullSourcePath: the full path of the archive the file comes from.
Startpos: where the file starts inside its archive.</source>
        <translation>Die Liste zeigt jede Datei in den geöffneten GZP-Archiven.

Klicken Sie auf einen Spaltenkopf, um die Liste nach dieser Spalte zu sortieren. Ein Klick auf eine Datei wählt sie aus; halten Sie die Umschalttaste, um die Auswahl zu erweitern, oder halten Sie Strg beim Klicken, um eine Datei der Auswahl hinzuzufügen oder wieder herauszunehmen. Ein Rechtsklick auf die Auswahl bietet weitere Befehle.

Die Spalten:
Name: der Name der Datei.
Typ: die Endung der Datei.
Quelle: das Archiv, aus dem die Datei stammt. Stehen hier mehrere Archivnamen, wird die Datei aus dem ersten davon genommen; die gleichnamigen Dateien in den anderen wurden überdeckt.
Größe: die Größe der Datei nach dem Entpacken.
Gepackt: der Platz, den die Datei im Archiv einnimmt.
Kompression: die gepackte Größe in Prozent der ungepackten Größe.
Datum: noch nicht korrekt; bitte vorerst nicht beachten.
Vollständiger Quellpfad: der vollständige Pfad des Archivs, aus dem die Datei stammt.
Startposition: wo die Datei in ihrem Archiv beginnt.</translation>
    </message>
    <message>
        <source>New/Open</source>
        <translation>Neu/Öffnen</translation>
    </message>
    <message>
        <source>Open lets you choose an archive file and then lists the files held in it.

New asks for the name of a new archive and creates it. A new archive holds no files at first; add some with the Add button.</source>
        <translation>Mit Öffnen wählen Sie eine Archivdatei; danach werden die Dateien darin aufgelistet.

Neu fragt nach dem Namen eines neuen Archivs und legt es an. Ein neues Archiv enthält zunächst keine Dateien; fügen Sie welche mit der Schaltfläche Hinzufügen hinzu.</translation>
    </message>
    <message>
        <source>Adding files</source>
        <translation>Dateien hinzufügen</translation>
    </message>
    <message>
        <source>Add opens a dialog in which you choose one file or several files. They are added to the archive that is open.

The Add button is not available while several archives are open together.</source>
        <translation>Hinzufügen öffnet einen Dialog, in dem Sie eine oder mehrere Dateien wählen. Sie werden dem geöffneten Archiv hinzugefügt.

Die Schaltfläche Hinzufügen ist nicht verfügbar, solange mehrere Archive gemeinsam geöffnet sind.</translation>
    </message>
    <message>
        <source>Extracting files</source>
        <translation>Dateien entpacken</translation>
    </message>
    <message>
        <source>Extract copies the selected files, or all files, out of the archive into any folder you like. The folder must exist already: choose it in the tree or type its path.</source>
        <translation>Entpacken kopiert die ausgewählten Dateien oder alle Dateien aus dem Archiv in einen beliebigen Ordner. Der Ordner muss schon bestehen: Wählen Sie ihn im Baum oder geben Sie seinen Pfad ein.</translation>
    </message>
    <message>
        <source>Compression</source>
        <translation>Kompression</translation>
    </message>
    <message>
        <source>The slider chooses how strongly added files are compressed, from Best to None.

Compressing takes its time, and at Best it can take very long. Leaving the slider at the position it starts in is advised.</source>
        <translation>Der Schieberegler wählt, wie stark hinzugefügte Dateien komprimiert werden, von Stark bis Keine.

Komprimieren braucht seine Zeit, und bei Stark kann es sehr lange dauern. Es empfiehlt sich, den Regler in seiner Anfangsstellung zu lassen.</translation>
    </message>
    <message>
        <source>Multisource</source>
        <translation>Mehrere Quellen</translation>
    </message>
    <message>
        <source>Multi-source opens several archives at once and shows all their files in one list.

When files in different archives have the same name, the file from the archive whose name comes first in alphabetical order is used; the others are overridden.

Files cannot be added in this mode.</source>
        <translation>Mehrere Quellen öffnet mehrere Archive auf einmal und zeigt alle ihre Dateien in einer Liste.

Haben Dateien in verschiedenen Archiven denselben Namen, wird die Datei aus dem Archiv verwendet, dessen Name alphabetisch zuerst kommt; die anderen werden überdeckt.

In dieser Ansicht können keine Dateien hinzugefügt werden.</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation>Urheberrecht</translation>
    </message>
    <message>
        <source>If you cannot see the end of this notice, please make the window larger.

Quarvel 0.05
Copyright (c) 2026 the Quarvel developers.

This program is free software: you can redistribute it and/or modify it under the terms of the GNU General Public License as published by the Free Software Foundation, either version 3 of the License, or (at your option) any later version.

The program is provided &quot;as is&quot;, without warranty of any kind, express or implied, including but not limited to the warranties of merchantability and fitness for a particular purpose. In no event shall the developers be liable for any claim, damage or loss arising from the use of the program, including damage to game archives.

A copy of the License comes with the program; on Debian it is in /usr/share/common-licenses/GPL-3.

Quarvel is an independent program; it is not made or endorsed by the makers of the game.

--- End of notice ---</source>
        <translation>Wenn Sie das Ende dieses Hinweises nicht sehen, vergrößern Sie bitte das Fenster.

Quarvel 0.05
Copyright (c) 2026 die Quarvel-Entwickler.

Dieses Programm ist freie Software: Sie können es unter den Bedingungen der GNU General Public License, wie von der Free Software Foundation veröffentlicht, weitergeben und/oder ändern, entweder gemäß Version 3 der Lizenz oder (nach Ihrer Wahl) jeder späteren Version.

Das Programm wird „wie es ist“ bereitgestellt, ohne jede ausdrückliche oder stillschweigende Gewährleistung, einschließlich, aber nicht beschränkt auf die Gewährleistung der Marktgängigkeit und der Eignung für einen bestimmten Zweck. In keinem Fall haften die Entwickler für Ansprüche, Schäden oder Verluste aus der Nutzung des Programms, einschließlich Schäden an Spielarchiven.

Eine Kopie der Lizenz liegt dem Programm bei; unter Debian steht sie in /usr/share/common-licenses/GPL-3.

Quarvel ist ein unabhängiges Programm; es wurde von den Machern des Spiels weder erstellt noch gebilligt.

--- Ende des Hinweises ---</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>Every command of the window has a key:

Ctrl+N: New
Ctrl+O: Open
Insert: Add
Ctrl+E: Extract
Ctrl+M: Multi-source
F1: Help
Ctrl+A: select every file of the list
Delete: delete the selected files
Enter in the list: show the current file in a viewer
Ctrl+Enter in the list: open the current file with the desktop&apos;s program
Ctrl+R: Replace
F2: Rename
Ctrl+Z: undo the last delete, replace or rename
Ctrl+F: filter the list by name (Escape clears it)
Ctrl+Q: quit

Tab and Shift+Tab move between the controls, and Space or Enter presses the button that has the focus. The arrow keys move through the list and the slider; with Shift or Ctrl held, they extend the selection or move without selecting. The menu key opens the list&apos;s menu. Escape closes the Help, About and Extract windows and the viewers.</source>
        <translation>Jeder Befehl des Fensters hat eine Taste:

Strg+N: Neu
Strg+O: Öffnen
Einfg: Hinzufügen
Strg+E: Entpacken
Strg+M: Mehrere Quellen
F1: Hilfe
Strg+A: alle Dateien der Liste auswählen
Entf: die ausgewählten Dateien löschen
Eingabe in der Liste: die aktuelle Datei in einem Betrachter zeigen
Strg+Eingabe in der Liste: die aktuelle Datei mit dem Programm der Arbeitsumgebung öffnen
Strg+R: Ersetzen
F2: Umbenennen
Strg+Z: das letzte Löschen, Ersetzen oder Umbenennen rückgängig machen
Strg+F: die Liste nach Namen filtern (Escape leert den Filter)
Strg+Q: beenden

Tab und Umschalt+Tab wechseln zwischen den Bedienelementen, und Leertaste oder Eingabe drückt die Schaltfläche, die den Fokus hat. Die Pfeiltasten bewegen sich durch die Liste und den Regler; mit gehaltener Umschalt- oder Strg-Taste erweitern sie die Auswahl oder bewegen sich, ohne auszuwählen. Die Menütaste öffnet das Menü der Liste. Escape schließt die Fenster Hilfe, Über und Entpacken sowie die Betrachter.</translation>
    </message>
</context>
<context>
    <name>quarvel::ui::TextView</name>
    <message>
        <source>Monospace font</source>
        <translation>Schrift mit fester Breite</translation>
    </message>
    <message>
        <source>Text of the file</source>
        <translation>Text der Datei</translation>
    </message>
</context>
</TS>
