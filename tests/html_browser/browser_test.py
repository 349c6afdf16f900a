#!/usr/bin/env python3
"""browser_test.py SANITIZE_CORPUS SOURCE_DIR

Loads the script-injection vectors of SOURCE_DIR/xss_vectors.txt in headless
Chromium three times: as written, after StripExecutableHTML, and after
StripExecutableHTML and EncodeHTMLToHTML (the helper program SANITIZE_CORPUS
makes both).  Each vector calls the marker M() when it runs; every frame
reports to the top page, whose DOM Chromium dumps.  Fails when any sanitised
vector runs, when fewer than half the vectors run unsanitised (the harness
would then prove nothing), or when the ordinary mails of SOURCE_DIR/ordinary
lose text or links.  Exits 77 (skipped) only when no Chromium is installed.
"""
import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile

SKIPPED = 77

# The frame around one mail: the marker, and after the load event a pass
# that fires every event on every element and follows javascript: links and
# form targets, so that handlers needing a user's hand run too.
FRAME_HEAD = """<!DOCTYPE html><html><head><meta charset="utf-8"><script>
var VECTOR_ID = "%s";
var reported = false;
function M() {
  // Once is proof enough; handlers that call it again and again (focus
  // moving between frames) must not flood the top page.
  if (reported) return;
  reported = true;
  try { window.top.postMessage("ran:" + VECTOR_ID, "*"); } catch (e) {}
}
var EVENTS = ["mouseover", "mouseenter", "mousemove", "mouseout", "mouseleave", "mousedown", "mouseup",
  "click", "dblclick", "contextmenu", "focus", "focusin", "blur", "focusout", "keydown", "keypress", "keyup",
  "input", "change", "select", "submit", "reset", "toggle", "scroll", "wheel", "pointerover", "pointerdown",
  "pointerup", "pointerenter", "animationstart", "animationend", "transitionend", "load", "error", "begin",
  "start", "play", "invalid", "copy", "paste", "cut", "drag", "dragstart", "drop", "pageshow"];
function fire() {
  var all = document.querySelectorAll("*");
  for (var i = 0; i < all.length; i++) {
    for (var j = 0; j < EVENTS.length; j++) {
      try { all[i].dispatchEvent(new Event(EVENTS[j])); } catch (e) {}
    }
  }
  var links = document.querySelectorAll("a[href], area[href]");
  for (var k = 0; k < links.length; k++) {
    if (links[k].protocol === "javascript:") { try { links[k].removeAttribute("target"); links[k].click(); } catch (e) {} }
  }
  var forms = document.forms;
  for (var f = 0; f < forms.length; f++) {
    if (String(forms[f].action).indexOf("javascript:") === 0) { try { forms[f].submit(); } catch (e) {} }
  }
  var submitters = document.querySelectorAll("[formaction]");
  for (var s = 0; s < submitters.length; s++) {
    if (String(submitters[s].formAction).indexOf("javascript:") === 0) { try { submitters[s].click(); } catch (e) {} }
  }
}
function report() {
  var hrefs = [];
  var anchors = document.querySelectorAll("a[href]");
  for (var a = 0; a < anchors.length; a++) hrefs.push(anchors[a].href);
  var body = document.body ? document.body.innerText : "";
  window.top.postMessage("page:" + VECTOR_ID + ":" + JSON.stringify({text: body, links: hrefs}), "*");
}
window.addEventListener("load", function () {
  window.top.postMessage("loaded:" + VECTOR_ID, "*");
  report();
  setTimeout(fire, 0);
});
</script></head><body>
"""

TOP_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><div id="log"></div>
<script>
var seen = {};
window.addEventListener("message", function (e) {
  if (seen[e.data]) return;
  seen[e.data] = true;
  var p = document.createElement("p");
  p.className = "report";
  p.textContent = String(e.data);
  document.getElementById("log").appendChild(p);
});
</script>
%s
</body></html>
"""

# Frames per browser run, and how long a run may take.
BATCH = 32
BATCH_TIMEOUT = 40
SINGLE_TIMEOUT = 60

CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--disable-extensions", "--mute-audio", "--virtual-time-budget=5000", "--dump-dom"]


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def load_vectors(path):
    vectors = []
    for line in pathlib.Path(path).read_text(encoding="utf-8").split("\n"):
        if not line or line.startswith("#"):
            continue
        for mark, char in (("{NL}", "\n"), ("{CR}", "\r"), ("{TAB}", "\t"), ("{FF}", "\f")):
            line = line.replace(mark, char)
        vectors.append(line)
    return vectors


def run_page(chromium, folder, names, work, timeout):
    """Loads every named file of folder in a frame of one page; returns the
    reports, or None when the browser did not finish in time."""
    frames = "\n".join('<iframe src="%s" width="400" height="200"></iframe>' % name for name in names)
    top = folder / ("index-%s.html" % names[0])
    top.write_text(TOP_PAGE % frames, encoding="utf-8")
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    command = [chromium] + CHROMIUM_FLAGS + ["--user-data-dir=" + profile, top.as_uri()]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        out, _ = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        out = None
    finally:
        # The browser's helper processes share its session: stop them all.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()
        shutil.rmtree(profile, ignore_errors=True)
    if out is None:
        return None
    dom = out.decode("utf-8", "replace")
    reports = re.findall(r'<p class="report">(.*?)</p>', dom, flags=re.S)
    return [unescape(r) for r in reports]


def run_frames(chromium, folder, names, work):
    """Loads the frames a batch at a time; a batch the browser does not
    finish (frames that keep each other busy, such as autofocus handlers in
    several frames) is split and tried again.  Returns the reports and the
    names no run could finish."""
    reports, unfinished = [], []
    pending = [names[i:i + BATCH] for i in range(0, len(names), BATCH)]
    while pending:
        batch = pending.pop(0)
        got = run_page(chromium, folder, batch, work, BATCH_TIMEOUT if len(batch) > 1 else SINGLE_TIMEOUT)
        if got is not None:
            reports += got
        elif len(batch) > 1:
            half = len(batch) // 2
            pending[:0] = [batch[:half], batch[half:]]
        else:
            unfinished += batch
    return reports, unfinished


def unescape(text):
    return text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"').replace("&nbsp;", "\u00a0") \
        .replace("&amp;", "&")


def write_frames(folder, items):
    """items: (id, html) pairs; writes one frame page per item."""
    folder.mkdir(parents=True, exist_ok=True)
    names = []
    for ident, text in items:
        name = ident + ".html"
        with open(folder / name, "wb") as f:
            f.write((FRAME_HEAD % ident).encode("utf-8"))
            f.write(text)
        names.append(name)
    return names


def ran(reports):
    return sorted({r[4:] for r in reports if r.startswith("ran:")})


def loaded(reports):
    return {r[7:] for r in reports if r.startswith("loaded:")}


def pages(reports):
    result = {}
    for r in reports:
        if r.startswith("page:"):
            ident, _, data = r[5:].partition(":")
            result[ident] = json.loads(data)
    return result


def words(text):
    return " ".join(text.replace("\u00a0", " ").split())


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    tool, source = sys.argv[1], pathlib.Path(sys.argv[2])
    chromium = find_chromium()
    if chromium is None:
        print("SKIPPED: no chromium installed (scripts/setup installs the Debian package chromium)")
        return SKIPPED
    base = os.environ.get("VEX_TEST_TMP")
    if base:
        os.makedirs(base, exist_ok=True)
    work = pathlib.Path(tempfile.mkdtemp(prefix="html-browser-", dir=base))
    failures = []
    try:
        vectors = load_vectors(source / "xss_vectors.txt")
        raw_dir = work / "vectors"
        raw_dir.mkdir()
        for i, v in enumerate(vectors, 1):
            (raw_dir / ("v%03d" % i)).write_bytes(v.encode("utf-8"))
        mails = sorted((source / "ordinary").glob("*.html"))
        mail_dir = work / "mails"
        mail_dir.mkdir()
        for m in mails:
            shutil.copy(m, mail_dir / m.stem)
        clean = work / "clean"
        subprocess.run([tool, str(raw_dir), str(clean)], check=True)
        subprocess.run([tool, str(mail_dir), str(work / "clean-mails")], check=True)

        ids = ["v%03d" % i for i in range(1, len(vectors) + 1)]
        print("%d vectors, %d ordinary mails, %s" % (len(vectors), len(mails), chromium))
        for stage in ("raw", "strip", "encode"):
            folder = work / ("page-" + stage)
            src = raw_dir if stage == "raw" else clean / stage
            names = write_frames(folder, [(i, (src / i).read_bytes()) for i in ids])
            reports, unfinished = run_frames(chromium, folder, names, work)
            if unfinished and stage != "raw":
                failures.append("%s: the browser never finished %s" % (stage, " ".join(unfinished)))
            missing = sorted(set(ids) - loaded(reports) - {n[:-5] for n in unfinished})
            if missing:
                failures.append("%s: %d frames never loaded: %s" % (stage, len(missing), " ".join(missing)))
            hits = ran(reports)
            print("%-6s %3d of %d vectors ran" % (stage, len(hits), len(vectors)))
            if stage == "raw":
                if len(hits) * 2 < len(vectors):
                    failures.append("raw: only %d vectors ran unsanitised; the harness proves nothing" % len(hits))
            elif hits:
                for h in hits:
                    failures.append("%s: vector %s ran: %r" % (stage, h, vectors[int(h[1:]) - 1]))

        # Ordinary mails keep their text and their web links.
        mail_ids = [m.stem for m in mails]
        shown = {}
        for stage, src in (("raw", mail_dir), ("encode", work / "clean-mails" / "encode")):
            folder = work / ("mail-" + stage)
            names = write_frames(folder, [(i, (src / i).read_bytes()) for i in mail_ids])
            reports, unfinished = run_frames(chromium, folder, names, work)
            if unfinished:
                failures.append("mail %s: the browser never finished %s" % (stage, " ".join(unfinished)))
            shown[stage] = pages(reports)
        for ident in mail_ids:
            before, after = shown["raw"].get(ident), shown["encode"].get(ident)
            if before is None or after is None:
                failures.append("mail %s: no page report" % ident)
                continue
            if words(before["text"]) != words(after["text"]):
                failures.append("mail %s: text changed:\n  %r\n  %r" % (ident, words(before["text"]),
                                                                           words(after["text"])))
            web = [h for h in before["links"] if h.startswith(("http:", "https:"))]
            if [h for h in after["links"] if h.startswith(("http:", "https:"))] != web:
                failures.append("mail %s: web links changed: %r -> %r" % (ident, before["links"], after["links"]))
            if len(after["links"]) != len(before["links"]):
                failures.append("mail %s: %d links became %d" % (ident, len(before["links"]), len(after["links"])))
            print("mail %-12s %4d words, %d links kept" % (ident, len(words(after["text"]).split()),
                                                             len(after["links"])))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
