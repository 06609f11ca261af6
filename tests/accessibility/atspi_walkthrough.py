#!/usr/bin/python3
"""Walks through Parlenta as a screen-reader user would, with nothing but
actions on the Linux accessibility bus (AT-SPI): no mouse, no keys.

Run it inside a session bus and on an X display, for example through
run_atspi_check.sh, with the path of the built program:

    atspi_walkthrough.py build/program/parlenta

It starts the program, accepts the terms, picks the bundled character in the
file dialog (whose list names every file), chooses a section, goes forward and back,
checks that each new question reaches a screen reader once (as the focus
moving to the question box, then as new text in it), shows an answer, ticks
"Show Answers" and "Auto Next - 30 sec" and waits for their effects, marks a
question "Missed it" and the next "Knew it", drills the missed one from the
Quiz menu and opens the progress window, hides the character (at once) and
shows it again, ticks "Questions Read by Screen Reader", opens a copy of the question bank
through File > "Open Question Bank..." and finds it in the File menu's recent
banks, imports a deck package, a vocabulary file and a spreadsheet's
questions into Sections A, B and C with File > "Import Questions...", jumps
to the last of Section C's 120 questions from the jump list, picks a colour
from the palette of "Fonts / Colors", opens About from the Help menu, follows
a link (into a stand-in browser that only writes the address down), closes
About with OK and ends the program with Exit; then starts it again and finds
the imported bank open. Every step prints one line; the exit status is 0
when every step did what it should.
"""

import glob
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

TIMEOUT = 30          # seconds for a window or an effect to appear
AUTO_NEXT_WAIT = 45   # the automatic advance ticks every 30 seconds
# The character hides at once; it shows again after what it was saying.
CHARACTER_WAIT = 180
CAPTION = "Internet - https://www.parlenta.example/"
QUIZ_SUFFIX = " - Microsoft Character Animation Previewer"
# A vocabulary file as KDE's vocabulary editors write it (kdeedu-kvtml-data).
KVTML_FILE = "/usr/share/apps/kvtml/de/easy.kvtml"


class StepFailed(Exception):
    pass


def pump_events():
    """Hands the accessibility events that have come in to their listeners."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls probe() until it returns something true and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        pump_events()
        try:
            value = probe()
        except (LookupError, RuntimeError, AttributeError, NotImplementedError):
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise StepFailed("timed out waiting for " + what)
        time.sleep(0.2)


def children(accessible):
    try:
        return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:
        return []


def find_where(root, predicate, depth=12):
    """The first descendant for which predicate holds, searched breadth first."""
    level = [root]
    for _ in range(depth):
        following = []
        for node in level:
            for child in children(node):
                if child is None:
                    continue
                try:
                    if predicate(child):
                        return child
                except Exception:
                    continue
                following.append(child)
        level = following
    return None


def find(root, role, name=None, prefix=None, suffix=None, depth=12):
    """The first descendant with this role and name, searched breadth first."""
    def matches(child):
        child_name = child.name or ""
        return child.getRoleName() == role and (name is None or child_name == name) \
            and (prefix is None or child_name.startswith(prefix)) \
            and (suffix is None or child_name.endswith(suffix))
    return find_where(root, matches, depth)


def action_names(accessible):
    try:
        actions = accessible.queryAction()
    except NotImplementedError:
        return []
    return [actions.getName(i) for i in range(actions.nActions)]


def act(accessible, *wanted):
    """Runs the first of the wanted actions that the control offers."""
    actions = accessible.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    for choice in wanted:
        for index, name in enumerate(names):
            if name.lower() == choice.lower():
                actions.doAction(index)
                return name
    raise StepFailed("%s %r offers %s, none of %s" % (accessible.getRoleName(), accessible.name,
                                                     names, list(wanted)))


def first_kvtml_question(path):
    """The first entry's first translation, as the import reads it."""
    import xml.etree.ElementTree as ElementTree
    entry = ElementTree.parse(path).getroot().find("entries/entry")
    return " ".join(entry.find("translation[@id='0']/text").text.split())


def pick(combo, item_name):
    """Picks an entry of a drop-down list as a screen reader user does: opens
    the list and presses the entry."""
    act(combo, "Press", "Show Menu")
    entry = wait_for("entry %r in the list" % item_name,
                     lambda: find_where(combo, lambda node: node.getRoleName() in ("list item", "menu item", "table cell")
                                        and node.name == item_name))
    act(entry, "Press", "Click", "Activate", "Toggle")


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def has_state(accessible, state):
    return accessible.getState().contains(state)


def showing(accessible):
    return has_state(accessible, pyatspi.STATE_SHOWING)


def checked(accessible):
    return has_state(accessible, pyatspi.STATE_CHECKED)


class EventLog:
    """The events a screen reader speaks from: the focus moving, and text
    put into the focused box."""
    KINDS = ("object:state-changed:focused", "object:text-changed:insert", "object:state-changed:showing")

    def __init__(self):
        self.events = []
        for kind in self.KINDS:
            pyatspi.Registry.registerEventListener(self.heard, kind)

    def heard(self, event):
        try:
            self.events.append((event.type, event.source.getRoleName(), event.source.name or "",
                                event.detail1, event.any_data if isinstance(event.any_data, str) else ""))
        except Exception:
            pass

    def clear(self):
        self.events = []

    def noticed(self, text):
        """How often a notification was shown whose name holds text."""
        return sum(1 for kind, role, source, shown, _ in self.events
                   if kind.startswith("object:state-changed:showing") and role == "notification"
                   and shown == 1 and text in source)

    def inserted(self, name, text):
        """How often text was put into the control of that name."""
        return sum(1 for kind, _, source, _, data in self.events
                   if kind.startswith("object:text-changed:insert") and source == name and text in data)


class Walkthrough:
    def __init__(self, program):
        self.program = os.path.abspath(program)
        self.folder = os.path.dirname(self.program)
        self.scratch = tempfile.mkdtemp(prefix="parlenta-atspi-")
        self.opened_file = os.path.join(self.scratch, "opened.txt")
        self.process = None
        self.app = None
        self.roles = {}

    def stand_in_browser(self):
        """A browser that writes down the address it is given, and nothing
        else; it also stands in for xdg-open, found first on the PATH."""
        path = os.path.join(self.scratch, "browser")
        for name in ("browser", "xdg-open"):
            with open(os.path.join(self.scratch, name), "w") as script:
                script.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" >> '%s'\n" % self.opened_file)
            os.chmod(os.path.join(self.scratch, name), stat.S_IRWXU)
        return path

    def start(self):
        browser = self.stand_in_browser()
        env = dict(os.environ)
        env.update({
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_QPA_PLATFORM": "xcb",
            "BROWSER": browser,
            "DEFAULT_BROWSER": browser,
            # No desktop's own opener: the address goes to the stand-in.
            "XDG_CURRENT_DESKTOP": "",
            "PATH": self.scratch + os.pathsep + env.get("PATH", ""),
            # The learner's record and the recent banks go to the scratch
            # folder, not the user's.
            "XDG_DATA_HOME": os.path.join(self.scratch, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.scratch, "config"),
        })
        self.process = subprocess.Popen([self.program], cwd=self.folder, env=env)

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for app in children(desktop):
                try:
                    if app is not None and app.get_process_id() == self.process.pid:
                        return app
                except Exception:
                    continue
            return None
        self.app = wait_for("the program on the accessibility bus", application)

    def note(self, control):
        """Keeps each control's role and actions for the closing table."""
        key = (control.getRoleName(), control.name)
        self.roles[key] = action_names(control)

    def control(self, window, role, name=None, **match):
        found = wait_for("%s %r" % (role, name), lambda: find(window, role, name, **match))
        self.note(found)
        return found

    def window(self, role, **match):
        return wait_for("%s %s" % (role, match), lambda: find(self.app, role, depth=1, **match))

    def step(self, title, function):
        started = time.monotonic()
        function()
        print("PASS %s (%.1f s)" % (title, time.monotonic() - started), flush=True)

    def run(self):
        self.step("the program starts on the terms window", self.start)
        terms = self.window("frame", name=CAPTION)
        self.note(terms)

        def accept_terms():
            act(self.control(terms, "push button", "Yes"), "Press")
        self.step('"Yes" on the terms window', accept_terms)

        def pick_character():
            self.choose_character(self.window("dialog"))
        self.step("the bundled character chosen in the file dialog", pick_character)

        quiz = self.window("frame", suffix=QUIZ_SUFFIX)
        self.run_quiz(quiz)

        def reopen():
            # The bank imported last opens again at the next start.
            self.start()
            terms = self.window("frame", name=CAPTION)
            act(self.control(terms, "push button", "Yes"), "Press")
            quiz = wait_for("the quiz window, or the character dialog", lambda: find(
                self.app, "frame", suffix=QUIZ_SUFFIX, depth=1) or find(self.app, "dialog", depth=1))
            if quiz.getRoleName() == "dialog":
                self.choose_character(quiz)
                quiz = self.window("frame", suffix=QUIZ_SUFFIX)
            section_box = self.control(quiz, "text", "Section")
            question = self.control(quiz, "text", "Question")
            act(self.control(quiz, "push button", "Section C"), "Press")
            wait_for("Section C of the imported bank", lambda: text_of(section_box) == "Section C"
                     and text_of(question) == "Walkthrough question 1")
            self.control(quiz, "menu item", prefix="1 walkthrough questions.mdb")
            act(self.control(quiz, "push button", "Exit"), "Press")
            if self.process.wait(timeout=TIMEOUT) != 0:
                raise StepFailed("the program ended with status %d" % self.process.returncode)
        self.step("started again, the imported bank is open", reopen)

    def choose_character(self, dialog):
        self.note(dialog)
        characters = sorted(glob.glob(os.path.join(self.folder, "msagent", "chars", "*.acs")))
        if not characters:
            raise StepFailed("no bundled character beside the program")
        # Every file is named on the bus, and the list begins with the
        # focus on a named item: what a screen reader says first.
        files = self.control(dialog, "list", "Character files")
        wanted = os.path.basename(characters[0])
        wait_for("%s listed by name" % wanted,
                 lambda: wanted in [item.name for item in children(files)])
        wait_for("the focus on a named item of the list",
                 lambda: any(has_state(item, pyatspi.STATE_FOCUSED) and item.name
                             for item in children(files)))
        field = wait_for("the file name field", lambda: find(dialog, "text", prefix="File name"))
        field.queryEditableText().setTextContents(characters[0])
        act(self.control(dialog, "push button", "Open"), "Press")

    def run_quiz(self, quiz):
        self.note(quiz)
        self.quiz = quiz
        number = self.control(quiz, "text", "Question number")
        section_box = self.control(quiz, "text", "Section")
        answer = wait_for("the answer box", lambda: find(quiz, "text", "Answer"))

        def choose_section():
            act(self.control(quiz, "push button", "Section A"), "Press")
            wait_for("Section A shown", lambda: text_of(section_box) == "Section A")
            wait_for("question 1", lambda: text_of(number) == "1")
        self.step("Section A chosen", choose_section)

        question = self.control(quiz, "text", "Question")

        def forward_and_back():
            act(self.control(quiz, "push button", "Next"), "Press")
            wait_for("question 2", lambda: text_of(number) == "2")
            # The question box says where the user is, for a screen reader
            # that reads it as the focus moves there.
            wait_for("the question box to say which question it holds",
                     lambda: question.description == "Section A, question 2")
            act(self.control(quiz, "push button", "Previous"), "Press")
            wait_for("question 1 again", lambda: text_of(number) == "1")
        self.step("Next and Previous", forward_and_back)

        def menu_item(name):
            return wait_for("menu item %r" % name,
                            lambda: find(quiz, "check menu item", name) or find(quiz, "menu item", name))

        def question_heard_once():
            # A question asked for by Next takes the focus to the question
            # box, which a screen reader reads with its number; each later
            # question reaches it once, as new text in the focused box.
            log = EventLog()
            next_button = self.control(quiz, "push button", "Next")
            act(next_button, "Press")
            wait_for("question 2", lambda: text_of(number) == "2")
            wait_for("the focus on the question box", lambda: has_state(question, pyatspi.STATE_FOCUSED))
            heard = []
            log.clear()
            for shown in ("3", "4"):
                act(next_button, "Press")
                wait_for("question " + shown, lambda: text_of(number) == shown)
                text = text_of(question)
                heard.append(text)
                wait_for("question %s put into the focused question box" % shown,
                         lambda: log.inserted("Question", text) >= 1)
            # Question 4's events came after all of question 3's.
            times = log.inserted("Question", heard[0])
            if times != 1:
                raise StepFailed("question 3 reached the screen reader %d times: %r" % (times, log.events))
            # With the questions left to the screen reader, a notice carries
            # each whole question, once, wherever the focus is.
            reader = menu_item("Questions Read by Screen Reader")
            act(reader, "Press", "Click", "Toggle")
            wait_for("the setting ticked", lambda: checked(reader))
            log.clear()
            act(next_button, "Press")
            wait_for("question 5", lambda: text_of(number) == "5")
            text = text_of(question)
            wait_for("question 5 in a notice", lambda: log.noticed("Section A, question 5. " + text) >= 1)
            act(next_button, "Press")
            wait_for("question 6", lambda: text_of(number) == "6")
            wait_for("question 6 in a notice", lambda: log.noticed("Section A, question 6. ") >= 1)
            fifth = log.noticed("Section A, question 5. " + text)
            if fifth != 1:
                raise StepFailed("question 5 was noticed %d times: %r" % (fifth, log.events))
            act(reader, "Press", "Click", "Toggle")
            wait_for("the setting cleared", lambda: not checked(reader))
            previous = self.control(quiz, "push button", "Previous")
            for shown in ("5", "4", "3", "2", "1"):
                act(previous, "Press")
                wait_for("question " + shown, lambda: text_of(number) == shown)
        self.step("each new question reaches the screen reader once", question_heard_once)

        def show_answer():
            act(self.control(quiz, "push button", "Show Answer"), "Press")
            wait_for("the answer shown", lambda: showing(answer) and text_of(answer))
            act(self.control(quiz, "push button", "Next"), "Press")
            wait_for("the answer hidden on the next question", lambda: not showing(answer))
        self.step("the Answer picture shows the answer", show_answer)

        def show_answers():
            box = self.control(quiz, "check box", "Show Answers")
            act(box, "Toggle")
            wait_for("Show Answers ticked", lambda: checked(box))
            wait_for("the answer shown at once", lambda: showing(answer) and text_of(answer))
            act(self.control(quiz, "push button", "Next"), "Press")
            wait_for("the next answer shown", lambda: text_of(number) == "3" and showing(answer))
            act(box, "Toggle")
            wait_for("Show Answers cleared and the answer hidden", lambda: not checked(box) and not showing(answer))
        self.step('"Show Answers" ticked shows every answer', show_answers)

        def mark_and_drill():
            start = int(text_of(number))
            act(self.control(quiz, "push button", "Show Answer"), "Press")
            missed = self.control(quiz, "push button", "Missed it")
            wait_for('"Missed it" offered with the answer', lambda: showing(missed))
            act(missed, "Press")
            wait_for("the next question after the mark", lambda: text_of(number) == str(start + 1))
            act(self.control(quiz, "push button", "Show Answer"), "Press")
            knew = self.control(quiz, "push button", "Knew it")
            wait_for('"Knew it" offered with the answer', lambda: showing(knew))
            act(knew, "Press")
            wait_for("the next question after the mark", lambda: text_of(number) == str(start + 2))
            drill = menu_item("Drill")
            self.note(drill)
            act(drill, "Toggle", "Press", "Click")
            wait_for("the drill on the missed question", lambda: text_of(number) == str(start))
            act(drill, "Toggle", "Press", "Click")
            act(self.control(quiz, "push button", "Next"), "Press")
            wait_for("the usual order again", lambda: text_of(number) == str(start + 1))
        self.step('"Missed it", "Knew it" and Quiz > Drill', mark_and_drill)

        def progress_window():
            item = menu_item("Progress...")
            self.note(item)
            act(item, "Press", "Click")
            window = self.window("frame", name="Progress")
            self.note(window)
            self.control(window, "table", "Progress by section")
            act(self.control(window, "push button", "Close"), "Press")
            wait_for("the progress window closed", lambda: find(self.app, "frame", name="Progress", depth=1) is None)
        self.step("Quiz > Progress... opened and closed", progress_window)

        def auto_next():
            box = self.control(quiz, "check box", "Auto Next - 30 sec")
            before = text_of(number)
            act(box, "Toggle")
            wait_for("Auto Next ticked", lambda: checked(box))
            wait_for("the quiz to move on by itself", lambda: text_of(number) != before, AUTO_NEXT_WAIT)
            act(box, "Toggle")
            wait_for("Auto Next cleared", lambda: not checked(box))
        self.step('"Auto Next - 30 sec" moves on by itself', auto_next)

        def hide_and_show():
            character = self.character_window()
            hide = self.control(quiz, "radio button", "Hide Character")
            show = self.control(quiz, "radio button", "Show Character")
            act(hide, "Toggle")
            wait_for("Hide Character selected", lambda: checked(hide) and not checked(show))
            if character is None:
                raise StepFailed("the character's window is not on the bus")
            wait_for("the character gone at once", lambda: not showing(character))
            act(show, "Toggle")
            wait_for("Show Character selected", lambda: checked(show) and not checked(hide))
            wait_for("the character back", lambda: showing(character), CHARACTER_WAIT)
        self.step("the character hidden and shown again", hide_and_show)

        def screen_reader_setting():
            item = self.control(quiz, "menu item", "Questions Read by Screen Reader")
            act(item, "Press", "Click", "Toggle")
            wait_for("the setting ticked", lambda: checked(item))
            act(item, "Press", "Click", "Toggle")
            wait_for("the setting cleared", lambda: not checked(item))
        self.step('"Questions Read by Screen Reader" in the Quiz menu', screen_reader_setting)

        def open_bank():
            # A copy of the bundled bank carries its password, so it opens
            # without asking.
            own = os.path.join(self.scratch, "own.mdb")
            shutil.copyfile(os.path.join(self.folder, "Vantreldemo.mdb"), own)
            act(self.control(quiz, "push button", "Next"), "Press")
            wait_for("question 2", lambda: text_of(number) != "1")
            act(self.control(quiz, "menu item", "Open Question Bank..."), "Press", "Click")
            dialog = self.window("dialog", name="Open Question Bank")
            self.note(dialog)
            field = wait_for("the file name field", lambda: find(dialog, "text", prefix="File name"))
            field.queryEditableText().setTextContents(own)
            act(self.control(dialog, "push button", "Open"), "Press")
            wait_for("the dialog closed", lambda: find(self.app, "dialog", depth=1) is None)
            wait_for("the new bank on Section A, question 1",
                     lambda: text_of(section_box) == "Section A" and text_of(number) == "1")
            self.control(quiz, "menu item", prefix="1 own.mdb")
        self.step('File > "Open Question Bank..." opens a bank, listed as recent', open_bank)

        def import_into(path, section, first_question):
            name = os.path.basename(path)
            item = self.control(quiz, "menu item", "Import Questions...")
            act(item, "Press", "Click")
            dialog = self.window("dialog", name="Import Questions")
            self.note(dialog)
            field = self.control(dialog, "text", "Question file")
            field.queryEditableText().setTextContents(path)
            act(self.control(dialog, "push button", "Load"), "Press")
            wait_for("the file read", lambda: find_where(
                dialog, lambda node: node.getRoleName() == "label" and (" read from %s." % name) in (node.name or "")))
            option = self.control(dialog, "radio button", section)
            act(option, "Toggle", "Press")
            wait_for(section + " picked", lambda: checked(option))
            act(self.control(dialog, "push button", "Import"), "Press")
            wait_for("the import window closed",
                     lambda: find(self.app, "dialog", name="Import Questions", depth=1) is None)
            wait_for("the quiz on the imported " + section, lambda: text_of(section_box) == section
                     and text_of(number) == "1" and text_of(question) == first_question)

        def import_questions():
            # Three files as users bring them: a deck package written as
            # Anki's published format lays it out, a vocabulary file that
            # KDE's vocabulary editors wrote (Debian's kdeedu-kvtml-data), and
            # a spreadsheet's file of 120 questions. Each import makes a new
            # bank from the one open, so the last holds all three.
            sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "import"))
            import make_fixtures
            decks = os.path.join(self.scratch, "decks")
            os.makedirs(decks)
            make_fixtures.decks(decks)
            import_into(os.path.join(decks, "legacy.apkg"), "Section A", "What does DNS do?")
            vocabulary = os.path.join(self.scratch, "easy.kvtml")
            shutil.copyfile(KVTML_FILE, vocabulary)
            import_into(vocabulary, "Section B", first_kvtml_question(vocabulary))
            sheet = os.path.join(self.scratch, "walkthrough questions.csv")
            with open(sheet, "w", newline="") as out:
                out.write("Question,Answer\r\n")
                for count in range(1, 121):
                    out.write("Walkthrough question %d,Walkthrough answer %d\r\n" % (count, count))
            import_into(sheet, "Section C", "Walkthrough question 1")
            self.bank = os.path.join(self.scratch, "data", "parlenta", "banks", "walkthrough questions.mdb")
            if not os.path.exists(self.bank):
                raise StepFailed("no new bank in the user's data folder")
            # The sections imported before stay in the new bank.
            for section, first in (("Section A", "What does DNS do?"),
                                   ("Section B", first_kvtml_question(vocabulary))):
                act(self.control(quiz, "push button", section), "Press")
                wait_for(section + " of the new bank", lambda: text_of(section_box) == section
                         and text_of(question) == first)
        self.step('File > "Import Questions..." puts a deck package, a vocabulary file and a spreadsheet '
                  'into Sections A, B and C', import_questions)

        def jump_to_last():
            act(self.control(quiz, "push button", "Section C"), "Press")
            wait_for("Section C", lambda: text_of(section_box) == "Section C" and text_of(number) == "1")
            jump = self.control(quiz, "combo box", "Select Question #")
            pick(jump, "120")
            wait_for("question 120", lambda: text_of(number) == "120"
                     and text_of(question) == "Walkthrough question 120")
        self.step("the jump list of a 120-question section goes to its last question", jump_to_last)

        def pick_colour():
            act(self.control(quiz, "push button", "Fonts / Colors"), "Press")
            fonts = self.window("frame", name=CAPTION)
            self.note(fonts)
            palette = self.control(fonts, "list", "Colour palette")
            if palette.childCount != 455:
                raise StepFailed("the palette lists %d colours, not 455" % palette.childCount)
            purple = self.control(palette, "list item", "Purple", depth=1)
            act(purple, "Press")
            # The colours themselves do not travel on the bus; the picked
            # swatch becomes the palette's selected one.
            wait_for("Purple picked", lambda: has_state(purple, pyatspi.STATE_SELECTED))
            act(self.control(fonts, "push button", "Exit"), "Press")
            wait_for("Fonts / Colors closed", lambda: find(self.app, "frame", name=CAPTION, depth=1) is None)
        self.step('"Purple" picked from the palette of "Fonts / Colors"', pick_colour)

        def open_about():
            item = self.control(quiz, "menu item", "About")
            act(item, "Press", "Click")
            about = self.window("dialog", name=CAPTION)
            self.note(about)
            self.about = about
            ok = self.control(about, "push button", "OK")
            wait_for("the focus on OK", lambda: has_state(ok, pyatspi.STATE_FOCUSED))
        self.step("About opened from the Help menu, focus on OK", open_about)

        def follow_link():
            link = self.control(self.about, "link", prefix="Home Page")
            act(link, "Jump", "Press")
            wait_for("the stand-in browser to get the home page",
                     lambda: os.path.exists(self.opened_file)
                     and "https://www.parlenta.example/" in open(self.opened_file).read())
        self.step("the home page link followed", follow_link)

        def close_about():
            act(self.control(self.about, "push button", "OK"), "Press")
            wait_for("About closed", lambda: find(self.app, "dialog", depth=1) is None)
        self.step("About closed with OK", close_about)

        def exit_program():
            act(self.control(quiz, "push button", "Exit"), "Press")
            try:
                code = self.process.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                raise StepFailed("the program still runs after Exit")
            if code != 0:
                raise StepFailed("the program ended with status %d" % code)
        self.step("Exit ends the program", exit_program)

    def character_window(self):
        """The character's own window: the program's one window besides its
        frames and dialogs that bears a name (the character's); its word
        balloon has none."""
        for child in children(self.app):
            try:
                if child is not None and child.getRoleName() not in ("frame", "dialog") and child.name:
                    self.note(child)
                    return child
            except Exception:
                continue
        return None

    def report_roles(self):
        print("\nControl roles and actions seen on the bus:")
        for (role, name), actions in sorted(self.roles.items()):
            print("  %-12s %-48s %s" % (role, repr(name), ", ".join(actions) or "-"))

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    walk = Walkthrough(sys.argv[1])
    try:
        walk.run()
    except StepFailed as failure:
        print("FAIL", failure, flush=True)
        return 1
    finally:
        walk.stop()
        walk.report_roles()
    print("Every step passed.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
