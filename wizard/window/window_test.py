#!/usr/bin/env python3
"""The wizard's window under a real X display, driven by the keyboard.

Usage: window_test.py <build folder> <source folder>

The installation package goes into a temporary root that the drive table
makes C:; the wizard deploys it into C:\\htdocs and C:\\cgi-bin, Apache
serves the result, a Modify onto a folder that cannot be written changes
nothing (the site still answers), a Modify run moves it to other folders, a
cancelled Modify takes the IIS and other-server roads (their folder pages,
the folder and address messages, the folder chooser, folders typed with a
letter beyond ASCII or as paths of this machine), a records file without an
installation offers New and Upgrade, and a wizard whose records file is
missing starts on the Error page: all fifteen pages. Only keys are
pressed, as a person without a mouse would, with no window manager on the
display. Every page and box the runs reach is kept as a screenshot in
<build>/tests/window-artifacts, and its texts (the window writes them from
its own widgets when QVWCFG_TEXTS names a file) are checked against the
pages' texts below, with every caption fitting its box. The runs have an X server of their
own, started here on a display number that it chose itself.
"""
import ctypes
import fcntl
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

BUILD, SOURCE = sys.argv[1], sys.argv[2]
ART = os.path.join(BUILD, 'tests', 'window-artifacts')
CAPTION = 'Quorvel Configuration Wizard'
CHOOSER = 'Choose a directory from the list.'

# ---- the window's texts, each written once --------------------------------

TEXT = {
    # Page 0, Welcome.
    'welcome': 'Welcome to the Quorvel Configuration Wizard',
    'installed': 'Congratulation! The Quorvel was installed successfully.',
    'welcome new': 'The Configuration Wizard will help you for the initail configuration to make the Quorvel work '
                   'properly. Click on Next to contihue or Cancel to exit the Configuration Wizard.',
    'welcome modify': 'The Configuration Wizard will help you for the modifying, backing up, or deleting current '
                      'configuration. Click on Next to contihue or Cancel to exit the Configuration Wizard.',
    # Page 1, the web server installed.
    'server exist': 'The web server installation information',
    'server exist instruction': 'Select one of the following choices which best indicates whether or not a web '
                                'server is installed on this computer, then click on Next to continue.',
    'installed iis': 'MS Internet Information Server (IIS) is installed on this computer',
    'installed apache': 'Apache web server is installed on this computer',
    'installed other': 'Other brand of web server is installed on this computer',
    'installed nothing': 'No web server is installed on this computer',
    # Page 2, the web server to install.
    'server install': 'The web server installing options',
    'server install instruction': 'Select one of the following options which may match your preference, then click '
                                  'on Next to continue.',
    'installing iis': 'Installing MS IIS and I have the installation package',
    'installing apache': 'Installing Apache web server',
    'installing other': 'Installing a web server I preferred and I have the installation packge',
    'installing anyone': 'No preference',
    # Page 3, installing Apache (the title is the option's text).
    'apache instruction': "Apache is the most widely used web server in the world due to its reliability. It's free "
                          'and can be running on all MS Windows.',
    'download': 'You may download Apache from us by click on --> ',
    'download button': 'Download Apache',
    'apache names': "During the Apache's installation, you will be asked to enter the domain name and server name.",
    'apache fake names': "If you don't have a registed domain name and static IP address, a fake domain name, such "
                         'as indicated by installation wizard "',
    # Page 4, installing IIS.
    'install iis': 'Installing MS IIS (Internet Information Server)',
    'install iis instruction': 'Follow the instruction provided by Microsoft to install the MS IIS. After MS IIS '
                               'installation completed click on Next to continue.',
    'iis quit': 'You can quit from Quorvel Configuration Wizard by clicking on Cancel button if the MS IIS '
                'installation requires to quit from all running applications. There will be no data lost at this '
                'point.',
    'iis test': 'The MS IIS installation can be tested with a browser using "http://localhost/" as a url, the '
                'default page should be displayed if the MS IIS has been installed properly.',
    'iis note': 'Note: The MS IIS personal version is not recommented because it only supports 5 concurrent '
                'accesses, which is far bellow the capacity of the Quorvel.',
    # Page 5, installing another web server.
    'install other': 'Installing other web server',
    'install other instruction': 'Follow the instruction provided by the manufacture to install the web server. '
                                 'After the web server installation completed click on Next to continue.',
    'other quit': 'You can quit from Quorvel Configuration Wizard by clicking on Cancel button if the web server '
                  'installation requires to quit from all running applications. There will be no data lost at this '
                  'point.',
    'other test': 'The most of web server installation can be tested with a browser using "http://localhost/" as a '
                  'url, the default page should be displayed if the web server has been installed properly.',
    # Page 6, the site's address.
    'access': 'The way to access Quorvel through the Web',
    'access instruction': 'Quorvel can be configured to be accessed by typing either "http://site_name" or '
                          '"http://site_name/qv" in a browser\'s address field.',
    'access choose': 'Choose one of the following options, and click on Next to continue.',
    'url default': 'through "http://site_name" or "http://site_ip"',
    'url qv': 'through "http://site_name/qv" or "http://site_ip/qv"',
    'access info': 'For more information about these options, click on --> ',
    # Pages 7, 8 and 9, the folders.
    'apache folders': 'The folders for document root and scripts',
    'folders': 'The folders for Home and Scripts',
    'folders instruction': 'Enter the full path for following folders, and click on Next to continue.',
    'folders info': 'For more information about these folders, click on --> ',
    'apache home empty': 'Enter full path / name for document root, or click on [...] to find it',
    'apache scripts empty': 'Enter full path / name for cgi-bin folder, or click on [...] to find it',
    'apache home filled': 'If the Document Root is incorrect, please click on [...] to find it',
    'apache scripts filled': 'If the cgi-bin folder is incorrect, please click on [...] to find it',
    'iis home filled': 'If the Home directory is incorrect, please click on [...] to find it',
    'iis scripts empty': 'Enter full path / name for Scripts directory, or click on [...] to find it',
    'others home': 'Enter the full path / name of documnet root, or click on [...] to find it',
    'others scripts': 'Enter the full path / name of cgi-bin, or click on the button [...] to find it',
    'others info': "Read web server's documnetation to get more information about these folders ",
    # Page 10, the confirmation.
    'writing': 'Writing data to disk',
    'confirm backup': 'Configuration Wizard is going to backup settings to disk. Click on Next to continue, or click '
                      'on Cancel to exit.',
    'confirm write': "Configuration Wizard is going to write settings to disk and copy files to web server's "
                     'folders. Click on Next to continue, or click on Cancel to exit.',
    # Page 11, Finish.
    'completed': 'Configuration completed',
    'not completed': 'Configuration not completed',
    'refused modify': 'The new folder "C:\\blocked\\images" cannot be created or written (Path/File access '
                      'error), so the current configuration was kept; the log in C:\\qvinst\\log holds the '
                      'details. Click on Finish to exit.',
    # Page 12, Error.
    'error': 'Error',
    'error upgrade': 'The previous settings are not available, click on Help for detailed instructions to get '
                     'upgrading done.',
    'error start': 'The installation is not correct, please try the installation again, or send email to '
                   'support@quorvel.org. Click on Finish to exit.',
    # Page 13, the actions.
    'action mode 2': 'Modification, Backing Up, or Deletion',
    'action mode 2 instruction': 'Click on Midify, Backup, or Delete to continue, click on Back to previous, or '
                                 'click on Cancel to exit',
    'action mode 1': 'New or Upgrading',
    'action mode 1 instruction': 'Click on New, or Upgrading to continue, click on Back to previous, or click on '
                                 'Cancel to exit',
    'modify': 'Modify the current configuration',
    'backup': 'Backup the current configuration',
    'delete': 'Delete the current configuration',
    'new': 'Configuration for new installation',
    'upgrade': 'Cconfiguration for upgrading',
    # Page 14, address and port.
    'address and port': 'IP Address and Port settings',
    'address and port instruction': 'Enter the IP address and Port settings of your web site, these are optional '
                                    'settings.',
    'ip': 'Enter the IP address if the web server listen to specified IP address:',
    'port': 'Enter the Port if the web server listen to a Port other than 80:',
    'address info': 'For more information about these settings, click on --> ',
    # Buttons on the pages.
    'help': 'Help',
    'browse': '...',
    # Questions and messages.
    'cancel': 'Are you sure you want to cancel Quorvel configuration?',
    'four choices': 'Please select one of four choices.',
    'four options': 'Please select one of four options.',
    'two options': 'Please select one of two options.',
    'no folder': "Please enter folder's full path name.",
    'missing': '"{}" does not exist.',
    'ip wrong': 'The Web site IP address is incorrect.',
    'port wrong': 'The Web site Port is incorrect.',
    'waiting': 'Waiting for the other configuration wizard to finish...',
    'busy': 'Another Quorvel Configuration Wizard is at work on this installation. This one goes on when the other '
            'has finished.',
}


def label(name):
    return 'label|' + TEXT[name]


def option(name, chosen=None):
    return 'option|' + TEXT[name] + ('' if chosen is None else f'|{chosen}')


def button(name):
    return 'button|' + TEXT[name]


def action(name):
    """An action button of page 13, enabled, and its label."""
    return ['action|' + TEXT[name] + '|1', label(name)]


def missing(folder):
    return TEXT['missing'].format(folder)


# What each page shows whenever it is shown (the page's own texts, kind and
# name); a line that starts with the text counts.
PAGE_TEXTS = {
    0: [label('welcome'), label('installed')],
    1: [label('server exist'), label('server exist instruction'), option('installed iis'),
        option('installed apache'), option('installed other'), option('installed nothing')],
    2: [label('server install'), label('server install instruction'), option('installing iis'),
        option('installing apache'), option('installing other'), option('installing anyone')],
    3: [label('installing apache'), label('apache instruction'), label('download'), button('download button'),
        label('apache names'), label('apache fake names')],
    4: [label('install iis'), label('install iis instruction'), label('iis quit'), label('iis test'),
        label('iis note')],
    5: [label('install other'), label('install other instruction'), label('other quit'), label('other test')],
    6: [label('access'), label('access instruction'), label('access choose'), option('url default'),
        option('url qv'), label('access info'), button('help')],
    7: [label('apache folders'), label('folders instruction'), button('browse'), label('folders info'),
        button('help')],
    8: [label('folders'), label('folders instruction'), button('browse'), label('folders info'), button('help')],
    9: [label('folders'), label('folders instruction'), label('others home'), label('others scripts'),
        button('browse'), label('others info')],
    10: [label('writing')],
    12: [label('error'), button('help')],
    14: [label('address and port'), label('address and port instruction'), label('ip'), label('port'),
         label('address info'), button('help')],
}
ACTION_MODE2 = [label('action mode 2'), label('action mode 2 instruction'),
                *action('modify'), *action('backup'), *action('delete')]
ACTION_MODE1 = [label('action mode 1'), label('action mode 1 instruction'), *action('new'), *action('upgrade')]
APACHE_LABELS_EMPTY = [label('apache home empty'), label('apache scripts empty')]
APACHE_LABELS_FILLED = [label('apache home filled'), label('apache scripts filled')]

# Back, Next, Cancel, Finish: (visible, enabled, default) by page.
YES_YES, YES_NO, NO_NO, HIDDEN = (1, 1, 1), (1, 1, 0), (1, 0, 0), (0, 0, 0)
BUTTONS = {0: (NO_NO, YES_YES, YES_NO, HIDDEN), 13: (YES_NO, NO_NO, YES_NO, HIDDEN),
           11: (NO_NO, HIDDEN, NO_NO, YES_YES), 12: (NO_NO, HIDDEN, NO_NO, YES_YES)}
NEXT_PX = (5640 + 7) // 15

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print('FAIL:', what, flush=True)


def xdotool(*args):
    return subprocess.run(['xdotool', *args], check=True, capture_output=True, text=True).stdout.strip()


def windows(name, pid=None):
    """The ids of the visible windows captioned name (of the process pid)."""
    mine = ['--pid', str(pid)] if pid is not None else []
    return subprocess.run(['xdotool', 'search', '--all', '--onlyvisible', *mine, '--name', f'^{re.escape(name)}$'],
                          capture_output=True, text=True).stdout.split()


# Every wait is for something that must happen, and ends as soon as it does,
# or as soon as the program that was to make it happen has ended: the long
# limit only serves a machine loaded by the rest of the suite, and is never
# the road of a run that passes.
LIMIT = 300


def wait_until(pred, what, timeout=LIMIT, proc=None):
    deadline = time.time() + timeout
    while True:
        ended = proc is not None and proc.poll() is not None
        got = pred()  # once more after the end: what it did last counts
        if got:
            return got
        if ended:
            raise RuntimeError(f'waited in vain for {what}: the wizard ended ({proc.returncode})')
        if time.time() > deadline:
            raise RuntimeError(f'waited in vain for {what}')
        time.sleep(0.05)


class Wizard:
    """One wizard process on the display, driven by the keyboard only.

    The window gets the keyboard once, as a person's click on it would give
    it; from then on every key goes to the display's focused window, the
    wizard, and whatever it shows (message boxes, the folder chooser) must
    take the keys from there itself.
    """

    def __init__(self, root, run):
        self.root, self.run, self.shots = root, run, 0
        self.texts = os.path.join(root, f'texts-{run}.log')
        env = dict(os.environ, QUORVEL_DRIVES=f'C={root}', QVWCFG_TEXTS=self.texts,
                   PATH=os.path.join(root, 'stub') + os.pathsep + os.environ.get('PATH', ''),
                   QUORVEL_ADMIN_PASSWORD='Window1Test', HOME=root)
        # Its windows are those of its own process: the window of a wizard
        # that has just ended may still be listed until the server has taken
        # in its end, and the server gives a new client the ids of one that
        # has gone, so a window's id does not tell this wizard's from that.
        self.proc = subprocess.Popen([os.path.join(root, 'qvinst', 'bin', 'qvwcfg')], env=env)
        self.seen = 0

        self.wid = wait_until(lambda: windows(CAPTION, self.proc.pid), 'the wizard window', proc=self.proc)[0]
        xdotool('windowfocus', '--sync', self.wid)

    def entries(self):
        """The texts file as a list: ('page', n, lines) blocks and single lines."""
        out, block = [], None
        with open(self.texts, encoding='utf-8', errors='surrogateescape') as f:
            for line in f.read().splitlines():
                if block is not None:
                    if line == 'end':
                        out.append(block)
                        block = None
                    else:
                        block[2].append(line)
                elif line.startswith('page '):
                    block = ('page', int(line[5:]), [])
                else:
                    out.append(('line', line))
        return out

    def wait_for(self, pred, what, timeout=LIMIT):
        def found():
            if not os.path.exists(self.texts):
                return None
            new = self.entries()[self.seen:]
            for i, e in enumerate(new):
                if pred(e):
                    self.seen += i + 1
                    return e
            return None
        try:
            return wait_until(found, what, timeout, self.proc)
        except RuntimeError:
            self.screenshot('failed')
            raise RuntimeError(f'{self.run}: waited in vain for {what}')

    def screenshot(self, what):
        self.shots += 1
        subprocess.run(['import', '-window', 'root', os.path.join(ART, f'{self.run}-{self.shots:02d}-{what}.png')],
                       check=False)

    def page(self, n, buttons=True, wait=LIMIT, next_shown=False):
        """Waits for page n to be shown, keeps its screenshot, checks its texts.
        With next_shown, the next page the window shows must be n."""
        e = self.wait_for(lambda e: e[0] == 'page' and (next_shown or e[1] == n), f'page {n}', wait)
        check(e[1] == n, f'{self.run}: page {n} stays, not page {e[1]}')
        lines = e[2]
        self.screenshot(f'page{n:02d}')
        for text in PAGE_TEXTS.get(n, []):
            check(any(l == text or l.startswith(text) for l in lines), f'{self.run}: page {n} shows "{text}"')
        check(not any(' - Panel ' in l or l.startswith('14 - ') for l in lines),
              f'{self.run}: page {n} hides its identification label')
        check(not any(l.startswith('overflow|') for l in lines),
              f'{self.run}: page {n}: every caption fits its box: {[l for l in lines if l.startswith("overflow|")]}')
        commands = [l.split('|') for l in lines if l.startswith('command|')]
        expected = BUTTONS.get(n, (YES_NO, YES_YES, YES_NO, HIDDEN))
        for c, want in zip(commands if buttons else [], expected):
            check(tuple(int(v) for v in c[2:5]) == want, f'{self.run}: page {n} button {c[1]} state {c[2:5]}')
        return lines

    def message(self, text, key='Return'):
        """Waits for the message box to show with the keys on its default
        button, checks that it and its buttons lie on the screen, keeps its
        screenshot and answers it with key."""
        self.wait_for(lambda e: e == ('line', text), f'message {text}')
        shown = self.wait_for(lambda e: e[0] == 'line' and e[1].startswith('messagebox|'), f'the box of {text}')
        box = wait_until(lambda: [b for b in windows(CAPTION, self.proc.pid) if b != self.wid],
                         f'the window of {text}', proc=self.proc)[0]
        screen, at, first = shown[1].split('|')[1:4]
        sw, sh = (int(v) for v in screen.split('x'))
        x, y, w, h = (int(v) for v in at.split(','))
        bx, by, bw, bh = (int(v) for v in first.split(','))
        geometry = dict(l.split('=') for l in xdotool('getwindowgeometry', '--shell', box).split('\n'))
        real = tuple(int(geometry[k]) for k in ('X', 'Y', 'WIDTH', 'HEIGHT'))
        check(real == (x, y, w, h), f'{self.run}: the box of {text[:80]} lies where it says: {real} {(x, y, w, h)}')
        check(x >= 0 and y >= 0 and x + w <= sw and y + h <= sh,
              f'{self.run}: the box of {text[:80]} fits the screen {sw}x{sh}: {(x, y, w, h)}')
        check(bx >= 0 and by >= 0 and bx + bw <= w and by + bh <= h,
              f'{self.run}: the button of the box of {text[:80]} lies in the box: {(bx, by, bw, bh)} in {w}x{h}')
        self.screenshot('message')
        self.key(key)
        wait_until(lambda: box not in windows(CAPTION), f'the box of {text} to close')

    def action_page(self, welcome, shown, hidden):
        """Welcome with its text, Enter, and the Action page with the buttons
        and labels of its mode shown and the others hidden."""
        lines = self.page(0)
        check(label(welcome) in lines, f'{self.run}: the welcome text {welcome}')
        self.key('Return')
        lines = self.page(13)
        for text in shown:
            check(text in lines, f'{self.run}: page 13 shows "{text}"')
        for text in hidden:
            check(not any(l.split('|')[1:2] == [TEXT[text]] for l in lines), f'{self.run}: page 13 hides "{text}"')

    def refused(self, n, *texts):
        """Next on page n gives these messages (names in TEXT, or texts), one
        after the other, and page n stays."""
        self.key('Return')
        for text in texts:
            self.message('message|' + TEXT.get(text, text))
        return self.page(n, next_shown=True)

    def choose(self, folder):
        """The folder chooser of the focused "..." button: the folder typed and taken with Enter."""
        self.key('space')
        self.wait_for(lambda e: e == ('line', 'chooser|' + CHOOSER), 'the folder chooser')
        wait_until(lambda: windows(CHOOSER), 'the chooser window', proc=self.proc)
        xdotool('type', '--delay', '20', folder)  # over the start folder's path, which is selected
        self.screenshot('chooser')
        # Enter opens the folder typed, Enter again takes the open folder.
        self.key('Return', 'Return')
        wait_until(lambda: not windows(CHOOSER), 'the chooser to close')

    def key(self, *keys):
        xdotool('key', '--clearmodifiers', '--delay', '20', *keys)

    def type(self, text, value=None, delay=20):
        """Types text into the focused box and waits until the box holds
        value (text, unless given): a key that was lost shows here, not in
        a later step. A character beyond ASCII has a key of its own for the
        whole run (bind_keys)."""
        xdotool('type', '--delay', str(delay), text)
        value = text if value is None else value
        self.wait_for(lambda e: e == ('line', 'typed|' + value), f'the box to hold {value[:80]}')

    def ended(self, timeout=LIMIT):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if os.path.exists(self.texts):
            # The layout of every page written at start, and every text set
            # later (an action's progress texts included) as it was shown.
            lines = [l for e in self.entries() for l in ([e[1]] if e[0] == 'line' else e[2])]
            over = sorted({l for l in lines if l.startswith('overflow|')})
            check(not over, f'{self.run}: every caption of every page fits its box: {over}')


def boxes(lines):
    """The values of a page's text boxes in the texts of the page."""
    return [l[4:] for l in lines if l.startswith('box|')]


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


# The caller's PATH with the sbin folders, where Debian keeps apache2 (a
# normal user's PATH leaves them out).
APACHE_PATH = ':'.join(dict.fromkeys(
    [d for d in os.environ.get('PATH', '/usr/bin:/bin').split(':') if d] + ['/usr/local/sbin', '/usr/sbin', '/sbin']))


def serve(root):
    """Apache on the serve root with the project's own configuration."""
    if os.getuid() == 0:
        subprocess.run(['chown', '-R', 'www-data:', os.path.join(root, 'qvinst')], check=True)
    for _ in range(5):
        port = free_port()
        subprocess.run([os.path.join(SOURCE, 'tools', 'apache-conf.sh'), root, str(port)], check=True,
                       stdout=subprocess.DEVNULL)
        conf = os.path.join(root, 'apache', 'httpd.conf')
        apache = subprocess.Popen(['apache2', '-DFOREGROUND', '-f', conf], start_new_session=True,
                                  env={'PATH': APACHE_PATH})

        def answers():
            try:
                with socket.create_connection(('127.0.0.1', port), timeout=LIMIT):
                    return True
            except OSError:
                return False
        try:
            wait_until(answers, 'Apache to answer', proc=apache)
            return apache, port
        except RuntimeError:  # it ended (another program took the port)
            pass
        stop(apache)
    raise RuntimeError('Apache did not start')


def stop(apache):
    if apache.poll() is None:
        os.killpg(apache.pid, 15)
        try:
            apache.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(apache.pid, 9)


def get(port, path):
    try:
        with urllib.request.urlopen(f'http://127.0.0.1:{port}{path}', timeout=LIMIT) as r:
            return r.status, r.read().decode('latin-1')
    except urllib.error.HTTPError as e:
        return e.code, ''


def new_run(root):
    w = Wizard(root, 'new')
    try:
        lines = w.page(0)
        check(label('welcome new') in lines, 'new: the welcome text for a first configuration')
        # Cancel, then Enter and Escape: No both times, the wizard stays.
        w.key('Tab')  # from Next to Cancel
        for answer in ('Return', 'Escape'):
            w.key('space')
            w.message('question|' + TEXT['cancel'], answer)
            check(w.proc.poll() is None, f'new: Cancel answered with {answer} leaves the wizard open')
        w.key('Return')  # Enter presses Next
        w.page(1)
        w.refused(1, 'four choices')
        w.key('Down', 'Down', 'Down', 'space', 'Return')  # No web server is installed
        w.page(2)
        w.refused(2, 'four options')
        w.key('Down', 'space', 'Return')  # Installing Apache web server
        w.page(3)
        w.key('alt+d')  # Download Apache
        w.key('Return')
        w.page(6)
        w.refused(6, 'two options')
        w.key('Down', 'space')  # the "/qv" option
        w.key('alt+h')  # Help on the two addresses
        w.key('alt+n')  # Next by its access key
        lines = w.page(7)
        for text in APACHE_LABELS_EMPTY:
            check(text in lines, f'new: page 7 asks for the folder: {text}')
        check(boxes(lines) == ['', ''], 'new: no default Apache folder exists here')
        w.refused(7, 'no folder')
        w.type('C:\\nowhere')
        w.refused(7, missing('C:\\nowhere'))
        w.key('ctrl+a')
        w.type('   ')  # blanks alone are no path
        w.refused(7, 'no folder')
        w.key('ctrl+a')
        w.type('C:\\htdocs\\')
        w.refused(7, 'no folder')  # the scripts folder
        w.key('Tab', 'Tab')  # past the "..." button to the scripts box
        w.type('C:\\CGI-BIN')
        lines = w.refused(7, missing('C:\\CGI-BIN'))  # letter case as on disk
        check(boxes(lines) == ['C:\\htdocs', 'C:\\CGI-BIN'], f'new: the document root loses its backslash: {lines}')
        w.key('ctrl+a')
        w.type('C:\\cgi-bin')
        w.key('alt+h')  # Help on the Apache folders, from the text box
        w.key('Return')
        w.page(14)
        w.key('alt+b')  # Back shows the folders as the checks left them
        lines = w.page(7)
        check(boxes(lines) == ['C:\\htdocs', 'C:\\cgi-bin'], f'new: page 7 keeps the folders: {lines}')
        w.key('Return')
        w.page(14)
        w.key('Return')
        lines = w.page(10)
        check(label('confirm write') in lines, 'new: the confirmation text')
        w.key('Return')
        w.page(11, buttons=False)  # Finish waits for the action
        w.wait_for(lambda e: e[0] == 'page' and e[1] == 11 and
                   label('completed') in e[2], 'the action to complete')
        w.page(11)
        w.key('Return')  # Finish
        check(w.ended() == 0, 'new: Finish ends the wizard')
    finally:
        w.close()


def modify_run(root):
    w = Wizard(root, 'modify')
    try:
        w.action_page('welcome modify', ACTION_MODE2, ('new', 'upgrade'))
        w.key('Return')  # Next is disabled here: Enter does nothing
        w.key('space')  # the first action button: Modify
        lines = w.page(1)
        check(option('installed apache', 1) in lines, 'modify: Apache from the record')
        w.key('Return')
        lines = w.page(6)
        check(option('url qv', 1) in lines, 'modify: /qv from the record')
        w.key('Return')
        lines = w.page(7)
        check(boxes(lines) == ['C:\\htdocs', 'C:\\cgi-bin'], 'modify: the folders from the record')
        for text in APACHE_LABELS_FILLED:
            check(text in lines, f'modify: page 7 row label: {text}')
        w.key('ctrl+a')
        w.type('C:\\htdocs2')
        w.key('Tab', 'Tab', 'ctrl+a')
        w.type('C:\\cgi-bin2')
        w.key('Return')
        w.page(14)
        w.key('Return')
        w.page(10)
        w.key('Return')
        w.page(11, buttons=False)  # Finish waits for the action
        w.wait_for(lambda e: e[0] == 'page' and e[1] == 11 and
                   label('completed') in e[2], 'the action to complete')
        w.key('Return')
        check(w.ended() == 0, 'modify: Finish ends the wizard')
    finally:
        w.close()


def refused_modify_run(root):
    """A Modify onto a document root where a file stands in the way of a
    folder: nothing is removed, and the Finish page says so."""
    w = Wizard(root, 'refused')
    try:
        w.action_page('welcome modify', ACTION_MODE2, ())
        w.key('space')  # Modify
        w.page(1)
        w.key('Return')
        w.page(6)
        w.key('Return')
        w.page(7)
        w.key('ctrl+a')
        w.type('C:\\blocked')
        w.key('Return')
        w.page(14)
        w.key('Return')
        w.page(10)
        w.key('Return')
        e = w.wait_for(lambda e: e[0] == 'page' and e[1] == 11 and
                       label('not completed') in e[2], 'the action to end')
        check(label('refused modify') in e[2], f'refused: the Finish page says nothing was changed: {e[2]}')
        w.page(11)
        w.key('Return')
        check(w.ended() == 0, 'refused: Finish ends the wizard')
    finally:
        w.close()


def roads_run(root):
    """The IIS and other-server roads of a Modify, their folder pages, the
    folder chooser and the address checks; then Cancel, Yes: nothing is
    written."""
    records = os.path.join(root, 'qvinst', 'bin', 'qvi', 'qvi.cfg')
    with open(records, 'rb') as f:
        before = f.read()
    w = Wizard(root, 'roads')
    try:
        w.page(0)
        w.key('Return')
        w.page(13)
        w.key('Tab', 'space')  # the second action button: Backup
        lines = w.page(10)
        check(label('confirm backup') in lines, f'roads: the confirmation of Backup: {lines}')
        w.key('alt+b')
        w.page(13)
        w.key('space')  # Modify
        w.page(1)
        w.key('Down', 'Down', 'Down', 'space', 'Return')  # No web server is installed
        w.page(2)
        w.key('space', 'Return')  # Installing MS IIS
        w.page(4)
        w.key('Return')
        w.page(6)
        w.key('Return')
        lines = w.page(8)
        check(boxes(lines) == ['C:\\Inetpub\\wwwroot', ''], f'roads: the IIS home default found on C: {lines}')
        check(label('iis home filled') in lines and label('iis scripts empty') in lines,
              f'roads: the IIS row labels follow the defaults: {lines}')
        w.refused(8, 'no folder')
        w.key('Tab', 'Tab')  # the scripts box
        w.type('C:\\nowhere\\scripts')
        w.refused(8, missing('C:\\nowhere'))  # its parent must exist
        w.key('ctrl+a')
        w.type('C:\\Inetpub\\scripts')  # the folder itself need not
        w.key('Return')
        w.page(14)
        w.key('alt+b')
        w.page(8)
        w.key('alt+b')
        w.page(6)
        w.key('alt+b')
        w.page(4)
        w.key('alt+b')
        w.page(2)
        w.key('Down', 'Down', 'space', 'Return')  # Installing a web server I preferred
        w.page(5)
        w.key('Return')
        w.page(6)
        w.key('Return')
        lines = w.page(9)
        check(button('help') not in lines, 'roads: page 9 has no Help button')
        check(boxes(lines) == ['', ''], 'roads: no default for another server')
        w.refused(9, 'no folder')
        # A folder of 1,500 characters: its message box still fits the
        # screen, with its OK button on it.
        long_folder = 'C:\\' + 'x' * 1497
        w.type(long_folder, delay=2)
        w.refused(9, missing(long_folder))
        w.key('ctrl+a')
        w.type('C:\\nowhere')
        w.refused(9, missing('C:\\nowhere'))
        # A drive's root keeps its "\" in the box, and the message names it so.
        w.key('ctrl+a')
        w.type('C:\\')
        lines = w.refused(9, '"C:\\" holds the Quorvel installation folder "C:\\qvinst", which the web server '
                             'must not serve.')
        check(boxes(lines) == ['C:\\', ''], f'roads: a drive\'s root keeps its backslash: {lines}')
        w.key('Tab')  # the document root's "..." button
        w.choose(os.path.join(root, 'htdocs2'))
        lines = w.page(9)
        check(boxes(lines) == ['C:\\htdocs2', ''], f'roads: the chosen folder in its drive form: {lines}')
        w.key('Tab')  # the scripts box, then its "..." button
        w.type('C:\\keep')
        w.key('Tab')
        w.choose(os.path.dirname(root))  # a folder under no drive
        lines = w.page(9)
        check(boxes(lines) == ['C:\\htdocs2', 'C:\\keep'], f'roads: a folder under no drive changes nothing: {lines}')
        w.key('space')  # the chooser again, cancelled
        w.wait_for(lambda e: e == ('line', 'chooser|' + CHOOSER), 'the folder chooser')
        wait_until(lambda: windows(CHOOSER), 'the chooser window', proc=w.proc)
        w.key('Escape')
        lines = w.page(9)
        check(boxes(lines) == ['C:\\htdocs2', 'C:\\keep'], f'roads: a cancelled chooser changes nothing: {lines}')
        # A folder typed is read as a picked one: a name beyond ASCII, and a
        # path of this machine in its drive form; one under no drive is refused.
        w.key('shift+Tab', 'shift+Tab', 'shift+Tab', 'ctrl+a')  # the document root's box
        w.type('C:\\w\u00e9bsite')
        w.key('Tab', 'Tab', 'ctrl+a')  # the scripts box
        w.type('/no-drive-here/cgi')
        lines = w.refused(9, missing('/no-drive-here/cgi'))
        check(boxes(lines) == ['C:\\w\u00e9bsite', '/no-drive-here/cgi'], f'roads: a typed folder as shown: {lines}')
        w.key('ctrl+a')
        w.type(os.path.join(root, 'cgi-bin2') + '/')
        w.key('Return')
        w.page(14)
        w.key('alt+b')
        lines = w.page(9)
        check(boxes(lines) == ['C:\\w\u00e9bsite', 'C:\\cgi-bin2'],
              f'roads: the typed folders as the chooser gives them: {lines}')
        w.key('Return')
        w.page(14)
        w.type('1.2.3')
        w.key('Tab')
        w.type('8o')
        w.refused(14, 'ip wrong', 'port wrong')
        w.key('ctrl+a')
        w.type(' 8080 ')
        lines = w.refused(14, 'ip wrong')  # a good port: one message
        check(boxes(lines) == ['1.2.3', '8080'], f'roads: the port trimmed, the address kept as typed: {lines}')
        w.key('shift+Tab', 'ctrl+a')
        w.type(' 10 .0. 0.1 ')
        w.key('alt+n')  # Next by its access key, from a text box
        w.page(10)
        w.key('alt+b')
        lines = w.page(14)
        check(boxes(lines) == ['10.0.0.1', '8080'], f'roads: the address rewritten without blanks: {lines}')
        w.key('Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'space')  # Port, Help, Back, Next, Cancel
        w.message('question|' + TEXT['cancel'], 'alt+y')
        rc = w.ended()
        check(rc == 0, f'roads: Cancel, Yes ends the wizard ({rc})')
    finally:
        w.close()
    with open(records, 'rb') as f:
        check(f.read() == before, 'roads: a cancelled wizard leaves the records as they were')


def upgrade_run(root):
    """A records file with no installation beside a backed-up main file:
    the Action page offers New and Upgrade; Upgrade without the backed-up
    records ends on the Error page."""
    records = os.path.join(root, 'qvinst', 'bin', 'qvi', 'qvi.cfg')
    original = os.path.join(root, 'qvinst', 'cfg', 'original')
    os.rename(records, records + '.away')
    shutil.copyfile(os.path.join(BUILD, 'package-cfg', 'bin', 'qvi', 'qvi.cfg'), records)
    with open(os.path.join(original, 'quorvel.bak'), 'w') as f:
        f.write('')
    w = Wizard(root, 'upgrade')
    try:
        w.action_page('welcome new', ACTION_MODE1, ('modify', 'backup', 'delete'))
        w.key('Tab', 'space')  # from New to Upgrade
        lines = w.page(12)
        check(label('error upgrade') in lines, f'upgrade: the upgrade error text: {lines}')
        check(f'command|Finish|1|1|1|{NEXT_PX}' in lines, 'upgrade: Finish in the place of Next')
        w.key('Return')
        check(w.ended() == 0, 'upgrade: Enter presses Finish')
    finally:
        w.close()
        os.remove(os.path.join(original, 'quorvel.bak'))
        os.replace(records + '.away', records)


def xlib():
    """Xlib, with the types of the calls made here."""
    x = ctypes.CDLL('libX11.so.6')
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x.XFree.argtypes = [ctypes.c_void_p]
    return x


def bind_keys(chars):
    """Binds each character to a spare key of the display for the whole
    run, before any window is there. xdotool types a character that no key
    bears through a key it binds for the moment and unbinds at once; a
    window that reads the key late (on a loaded machine) finds it unbound
    again and the character is lost. A key bound here is one xdotool finds
    and presses as it is."""
    x = xlib()
    display = x.XOpenDisplay(None)
    if not display:
        raise RuntimeError('no X display')
    try:
        low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        x.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        syms = x.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
        spare = [low.value + k for k in range(count) if not any(syms[k * per.value + i] for i in range(per.value))]
        x.XFree(syms)
        for ch, code in zip(chars, reversed(spare)):
            sym = 0x1000000 + ord(ch) if ord(ch) > 0xff else ord(ch)  # the keysym of the character
            row = (ctypes.c_ulong * per.value)(*([sym, sym] + [0] * (per.value - 2)))
            x.XChangeKeyboardMapping(display, code, per.value, row, 1)
        x.XSync(display, 0)
    finally:
        x.XCloseDisplay(display)


def close_window(wid):
    """The system's close command, as a window manager gives it: the
    WM_DELETE_WINDOW message of the WM_PROTOCOLS to the window."""
    x = xlib()

    class ClientMessage(ctypes.Structure):
        _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                    ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                    ('format', ctypes.c_int), ('data', ctypes.c_long * 5), ('pad', ctypes.c_long * 12)]

    display = x.XOpenDisplay(None)
    if not display:
        raise RuntimeError('no X display')
    try:
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = int(wid)
        event.message_type = x.XInternAtom(display, b'WM_PROTOCOLS', 0)
        event.format = 32
        event.data[0] = x.XInternAtom(display, b'WM_DELETE_WINDOW', 0)
        event.data[1] = 0  # CurrentTime
        x.XSendEvent(display, int(wid), 0, 0, ctypes.byref(event))
        x.XFlush(display)
    finally:
        x.XCloseDisplay(display)


def log_text(root):
    """What the wizards have logged in the installation's log folder."""
    folder = os.path.join(root, 'qvinst', 'log')
    text = ''
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding='latin-1') as f:
            text += f.read()
    return text


def closed_while_waiting_run(root):
    """A Delete that waits for another wizard's action; the system's close
    command then ends the wizard at once, and it runs nothing, then or once
    the other has finished."""
    qvi = os.path.join(root, 'qvinst', 'bin', 'qvi')
    with open(os.path.join(qvi, 'qvi.cfg'), 'rb') as f:
        before = f.read()
    held = os.open(os.path.join(qvi, 'qvwcfg.lck'), os.O_RDWR | os.O_CREAT, 0o600)
    fcntl.flock(held, fcntl.LOCK_EX)
    w = Wizard(root, 'closed')
    try:
        w.action_page('welcome modify', ACTION_MODE2, ())
        w.key('Tab', 'Tab', 'space')  # the third action button: Delete
        w.page(10)
        w.key('Return')
        w.message('message|' + TEXT['busy'])
        w.wait_for(lambda e: e[0] == 'page' and e[1] == 11 and
                   label('waiting') in e[2], 'the Finish page to say it waits')
        close_window(w.wid)
        # It ends for the close, not when it gives up waiting (minutes later).
        check(w.ended() is not None, 'closed: the wizard ends when its window is closed')
        check('the window was closed while this wizard waited' in log_text(root),
              'closed: the wizard ends at once when its window is closed, as its log says')
    finally:
        fcntl.flock(held, fcntl.LOCK_UN)
        os.close(held)
        w.ended(5)  # a wizard still there would now run its Delete
        w.close()
    with open(os.path.join(qvi, 'qvi.cfg'), 'rb') as f:
        check(f.read() == before, 'closed: the records are as they were')
    check(os.path.exists(os.path.join(root, 'cgi-bin2', 'qv', 'qv.exe')), 'closed: the programs stay')
    check(os.path.exists(os.path.join(root, 'htdocs2', 'qv', 'index.html')), 'closed: the pages stay')


def error_run(root):
    records = os.path.join(root, 'qvinst', 'bin', 'qvi', 'qvi.cfg')
    os.rename(records, records + '.away')
    w = Wizard(root, 'error')
    try:
        lines = w.page(12)
        check(label('error start') in lines, 'error: the installation error text')
        check(f'command|Finish|1|1|1|{NEXT_PX}' in lines, 'error: Finish in the place of Next')
        w.key("Return")  # Enter presses Finish
        check(w.ended() == 0, 'error: Enter presses Finish')
    finally:
        w.close()
        os.rename(records + '.away', records)


def own_display():
    """An X server of these runs' own (Xvfb) and its display. The server
    chooses a display number no other server holds and takes it (as its
    lock file is made), then writes it on the pipe once it takes clients:
    no other run can take the same one, and no client comes before it is
    ready. It never resets when its last client leaves (Xvfb's default), as
    a client that connects during the reset is dropped ("Can't open
    display"): each wizard, xdotool and screenshot here is a client of its
    own, one after another. It ends with this test, however the test ends."""
    libc = ctypes.CDLL(None, use_errno=True)
    read, write = os.pipe()
    server = subprocess.Popen(
        ['Xvfb', '-displayfd', str(write), '-noreset', '-screen', '0', '1024x768x24'], pass_fds=(write,),
        preexec_fn=lambda: libc.prctl(1, signal.SIGTERM))  # PR_SET_PDEATHSIG: our end ends it
    os.close(write)
    with os.fdopen(read) as said:
        number = said.readline().strip()  # "" when it ended first
    if not number.isdigit():
        server.wait()
        raise RuntimeError(f'Xvfb did not start ({server.returncode})')
    return server, ':' + number


def main():
    server, os.environ['DISPLAY'] = own_display()
    try:
        bind_keys('\u00e9')  # the one character beyond ASCII that the runs type
        return runs()
    finally:
        server.terminate()
        server.wait()


def runs():
    os.makedirs(ART, exist_ok=True)
    for f in os.listdir(ART):
        os.remove(os.path.join(ART, f))
    root = tempfile.mkdtemp(prefix='qvwcfg-')
    os.chmod(root, 0o755)
    apache = None
    try:
        subprocess.run(['cmake', '--install', BUILD, '--prefix', os.path.join(root, 'qvinst')], check=True,
                       stdout=subprocess.DEVNULL)
        for d in ('htdocs', 'cgi-bin', 'htdocs2', 'cgi-bin2', 'keep', 'stub', 'w\u00e9bsite', 'blocked'):
            os.makedirs(os.path.join(root, d))
            os.chmod(os.path.join(root, d), 0o755)  # as a web server's folders are, whatever our mask
        with open(os.path.join(root, 'blocked', 'images'), 'w') as f:
            f.write('a file where the deployment needs a folder')
        opened = os.path.join(root, 'opened.txt')
        stub = os.path.join(root, 'stub', 'xdg-open')
        with open(stub, 'w') as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{opened}"\n')
        os.chmod(stub, 0o755)

        new_run(root)
        check(os.path.exists(os.path.join(root, 'cgi-bin', 'qv', 'qv.exe')), 'new: the programs are deployed')
        check(os.path.exists(os.path.join(root, 'htdocs', 'qv', 'index.html')), 'new: the pages are deployed')
        with open(opened) as f:
            opened_pages = f.read().split('\n')
        for page in ('download/qvddapache.html', 'support/qvdocs/qvurl.html', 'support/qvdocs/qvdapch.html'):
            check('https://quorvel.org/' + page in opened_pages, f'new: {page} opened in the browser')

        apache, port = serve(root)
        status, body = get(port, '/qv/')
        check(status == 200, f'the deployed index page answers ({status})')
        status, body = get(port, '/cgi-bin/qv/qv.exe?lng=eng')
        check(status == 200 and 'Quorvel' in body, f'the deployed entry page answers ({status})')

        refused_modify_run(root)
        status, body = get(port, '/cgi-bin/qv/qv.exe?lng=eng')
        check(status == 200 and 'Quorvel' in body, f'refused: the site still answers ({status})')
        status, body = get(port, '/qv/')
        check(status == 200, f'refused: the index page still answers ({status})')
        check(sorted(os.listdir(os.path.join(root, 'blocked'))) == ['images'], 'refused: the check leaves nothing')
        stop(apache)
        apache = None

        modify_run(root)
        check(os.path.exists(os.path.join(root, 'cgi-bin2', 'qv', 'qv.exe')), 'modify: programs in the new folder')
        check(not os.path.exists(os.path.join(root, 'cgi-bin', 'qv', 'qv.exe')), 'modify: old programs removed')
        check(os.path.exists(os.path.join(root, 'htdocs2', 'qv', 'index.html')), 'modify: pages in the new folder')

        closed_while_waiting_run(root)
        os.makedirs(os.path.join(root, 'Inetpub', 'wwwroot'))
        roads_run(root)
        upgrade_run(root)
        error_run(root)
    finally:
        if apache:
            stop(apache)
        if os.environ.get('QV_E2E_KEEP') != '1':
            shutil.rmtree(root, ignore_errors=True)
    print(f'{len(failures)} failures; screenshots in {ART}')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
