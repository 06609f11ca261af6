/*
 * Raw XML strings that the import tests write to a .kvtml file and read back. The tests expect the
 * version 2 file's identifier names as column titles and its &amp; turned into a plain &.
 */
#pragma once

// Vocabulary files as KWordQuiz writes them, in both versions of the format.

const char Kvtml2[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE kvtml PUBLIC "kvtml2.dtd" "http://edu.kde.org/kvtml/kvtml2.dtd">
<kvtml version="2.0">
  <information><generator>kwordquiz 0.9.2</generator><title>Capitals</title></information>
  <identifiers>
    <identifier id="0"><name>Country</name><locale>en</locale></identifier>
    <identifier id="1"><name>Capital</name><locale>en</locale></identifier>
  </identifiers>
  <entries>
    <entry id="0">
      <translation id="0"><text>France</text></translation>
      <translation id="1"><text>Paris</text></translation>
    </entry>
    <entry id="1">
      <translation id="0"><text>Peru</text></translation>
      <translation id="1"><text>Lima &amp; more</text></translation>
    </entry>
  </entries>
  <lessons>
    <container><name>Lesson 1</name><entry id="0"/><entry id="1"/></container>
  </lessons>
</kvtml>
)";

// This file names no columns, so the reader is expected to title them Language 1 and Language 2.
const char Kvtml1[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<kvtml encoding="UTF-8" generator="kwordquiz 0.8.1" cols="2" lines="2">
 <e><o>dog</o><t>Hund</t></e>
 <e><o>cat</o><t>Katze</t></e>
</kvtml>
)";
