#!/usr/bin/env python3
"""The wizard's window under a real X display, driven by the keyboard.

Usage (under xvfb-run): window_test.py <build folder> <source folder>

The installation package goes into a temporary root that the drive table
makes C:; the wizard deploys it into C:\\htdocs and C:\\cgi-bin, Apache
serves the result, a Modify run moves it to other folders, and a wizard
whose records file is missing starts on the Error page. Every page the
runs reach is kept as a screenshot in <build>/tests/window-artifacts, and
its texts (the window writes them from its own widgets when QVWCFG_TEXTS
names a file) are checked against the pages' texts below.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

BUILD, SOURCE = sys.argv[1], sys.argv[2]
ART = os.path.join(BUILD, 'tests', 'window-artifacts')
CAPTION = 'Quorvel Configuration Wizard'

# ---- the pages' texts -------------------------------------------------------

FOLDERS_INSTRUCTION = 'Enter the full path for following folders, and click on Next to continue.'
INFO_FOLDERS = 'For more information about these folders, click on --> '
PAGE_TEXTS = {
    0: ['label|Welcome to the Quorvel Configuration Wizard',
        'label|Congratulation! The Quorvel was installed successfully.'],
    1: ['label|The web server installation information',
        'label|Select one of the following choices which best indicates whether or not a web server is installed '
        'on this computer, then click on Next to continue.',
        'option|MS Internet Information Server (IIS) is installed on this computer',
        'option|Apache web server is installed on this computer',
        'option|Other brand of web server is installed on this computer',
        'option|No web server is installed on this computer'],
    2: ['label|The web server installing options',
        'label|Select one of the following options which may match your preference, then click on Next to '
        'continue.',
        'option|Installing MS IIS and I have the installation package',
        'option|Installing Apache web server',
        'option|Installing a web server I preferred and I have the installation packge',
        'option|No preference'],
    3: ['label|Installing Apache web server',
        "label|Apache is the most widely used web server in the world due to its reliability. It's free and can "
        'be running on all MS Windows.',
        'label|You may download Apache from us by click on --> ',
        'button|Download Apache',
        "label|During the Apache's installation, you will be asked to enter the domain name and server name.",
        "label|If you don't have a registed domain name and static IP address, a fake domain name, such as "
        'indicated by installation wizard "'],
    6: ['label|The way to access Quorvel through the Web',
        'label|Quorvel can be configured to be accessed by typing either "http://site_name" or '
        '"http://site_name/qv" in a browser\'s address field.',
        'label|Choose one of the following options, and click on Next to continue.',
        'option|through "http://site_name" or "http://site_ip"',
        'option|through "http://site_name/qv" or "http://site_ip/qv"',
        'label|For more information about these options, click on --> ',
        'button|Help'],
    7: ['label|The folders for document root and scripts', 'label|' + FOLDERS_INSTRUCTION,
        'button|...', 'label|' + INFO_FOLDERS, 'button|Help'],
    10: ['label|Writing data to disk'],
    12: ['label|Error', 'button|Help'],
    14: ['label|IP Address and Port settings',
         'label|Enter the IP address and Port settings of your web site, these are optional settings.',
         'label|Enter the IP address if the web server listen to specified IP address:',
         'label|Enter the Port if the web server listen to a Port other than 80:',
         'label|For more information about these settings, click on --> ', 'button|Help'],
}
WELCOME_NEW = ('label|The Configuration Wizard will help you for the initail configuration to make the Quorvel work '
               'properly. Click on Next to contihue or Cancel to exit the Configuration Wizard.')
WELCOME_MODIFY = ('label|The Configuration Wizard will help you for the modifying, backing up, or deleting current '
                  'configuration. Click on Next to contihue or Cancel to exit the Configuration Wizard.')
CONFIRM_WRITE = ("label|Configuration Wizard is going to write settings to disk and copy files to web server's "
                 'folders. Click on Next to continue, or click on Cancel to exit.')
ACTION_MODE2 = ['label|Modification, Backing Up, or Deletion',
                'label|Click on Midify, Backup, or Delete to continue, click on Back to previous, or click on '
                'Cancel to exit',
                'action|Modify the current configuration|1', 'label|Modify the current configuration',
                'action|Backup the current configuration|1', 'label|Backup the current configuration',
                'action|Delete the current configuration|1', 'label|Delete the current configuration']
ERROR_START = ('label|The installation is not correct, please try the installation again, or send email to '
               'support@quorvel.org. Click on Finish to exit.')
APACHE_LABELS_EMPTY = ['label|Enter full path / name for document root, or click on [...] to find it',
                       'label|Enter full path / name for cgi-bin folder, or click on [...] to find it']
APACHE_LABELS_FILLED = ['label|If the Document Root is incorrect, please click on [...] to find it',
                        'label|If the cgi-bin folder is incorrect, please click on [...] to find it']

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


class Wizard:
    def __init__(self, root, run):
        self.root, self.run, self.shots = root, run, 0
        self.texts = os.path.join(root, f'texts-{run}.log')
        env = dict(os.environ, QUORVEL_DRIVES=f'C={root}', QVWCFG_TEXTS=self.texts,
                   PATH=os.path.join(root, 'stub') + os.pathsep + os.environ.get('PATH', ''),
                   QUORVEL_ADMIN_PASSWORD='Window1Test')
        self.proc = subprocess.Popen([os.path.join(root, 'qvinst', 'bin', 'qvwcfg')], env=env)
        self.seen = 0
        deadline = time.time() + 20
        while True:
            found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', f'^{CAPTION}$'],
                                   capture_output=True, text=True).stdout.split()
            if found:
                self.wid = found[0]
                break
            if time.time() > deadline or self.proc.poll() is not None:
                raise RuntimeError('the wizard window did not appear')
            time.sleep(0.1)
        time.sleep(0.3)
        xdotool('windowfocus', '--sync', self.wid)

    def entries(self):
        """The texts file as a list: ('page', n, lines) blocks and single lines."""
        out, block = [], None
        with open(self.texts, encoding='latin-1') as f:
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

    def wait_for(self, pred, what, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.texts):
                new = self.entries()[self.seen:]
                for i, e in enumerate(new):
                    if pred(e):
                        self.seen += i + 1
                        return e
            time.sleep(0.05)
        subprocess.run(['import', '-window', 'root', os.path.join(ART, f'{self.run}-failed.png')], check=False)
        raise RuntimeError(f'{self.run}: waited in vain for {what}')

    def page(self, n, buttons=True):
        """Waits for page n to be shown, keeps its screenshot, checks its texts."""
        e = self.wait_for(lambda e: e[0] == 'page' and e[1] == n, f'page {n}')
        # The last block written for this page is the settled one.
        time.sleep(0.3)
        later = [b for b in self.entries()[self.seen:] if b[0] == 'page' and b[1] == n]
        lines = later[-1][2] if later else e[2]
        self.shots += 1
        subprocess.run(['import', '-window', 'root',
                        os.path.join(ART, f'{self.run}-{self.shots:02d}-page{n:02d}.png')], check=False)
        for text in PAGE_TEXTS.get(n, []):
            check(any(l == text or l.startswith(text) for l in lines), f'{self.run}: page {n} shows "{text}"')
        check(not any(' - Panel ' in l for l in lines), f'{self.run}: page {n} hides its identification label')
        commands = [l.split('|') for l in lines if l.startswith('command|')]
        expected = BUTTONS.get(n, (YES_NO, YES_YES, YES_NO, HIDDEN))
        for c, want in zip(commands if buttons else [], expected):
            check(tuple(int(v) for v in c[2:5]) == want, f'{self.run}: page {n} button {c[1]} state {c[2:5]}')
        return lines

    def message(self, text, key='Return'):
        self.wait_for(lambda e: e == ('line', text), f'message {text}')
        time.sleep(0.3)
        self.shots += 1
        subprocess.run(['import', '-window', 'root',
                        os.path.join(ART, f'{self.run}-{self.shots:02d}-message.png')], check=False)
        main_size = xdotool('getwindowgeometry', self.wid).split('\n')[-1]
        for b in subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', f'^{CAPTION}$'],
                                capture_output=True, text=True).stdout.split():
            if xdotool('getwindowgeometry', b).split('\n')[-1] != main_size:
                xdotool('windowfocus', '--sync', b)
        self.key(key)
        time.sleep(0.3)
        xdotool('windowfocus', '--sync', self.wid)

    def key(self, *keys):
        for k in keys:
            xdotool('key', '--clearmodifiers', k)
            time.sleep(0.15)

    def click(self, left, top):
        """A mouse click on the control whose top-left corner is at (left, top) twips of its page."""
        xdotool('mousemove', '--window', self.wid, str((1560 + left) // 15 + 6), str(top // 15 + 6),
                'click', '1')
        time.sleep(0.3)

    def next(self):
        """A click on Next (or on Finish, which stands in its place on the last pages)."""
        self.click(5640 - 1560, 4920)

    def type(self, text):
        xdotool('type', '--delay', '30', text)
        time.sleep(0.2)

    def ended(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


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
                                  env={'PATH': os.environ.get('PATH', '/usr/sbin:/usr/bin')})
        for _ in range(100):
            try:
                with socket.create_connection(('127.0.0.1', port), timeout=0.2):
                    return apache, port
            except OSError:
                if apache.poll() is not None:
                    break
                time.sleep(0.1)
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
        with urllib.request.urlopen(f'http://127.0.0.1:{port}{path}', timeout=20) as r:
            return r.status, r.read().decode('latin-1')
    except urllib.error.HTTPError as e:
        return e.code, ''


def new_run(root):
    w = Wizard(root, 'new')
    try:
        lines = w.page(0)
        check(WELCOME_NEW in lines, 'new: the welcome text for a first configuration')
        # Cancel, then Enter and Escape: No both times, the wizard stays.
        w.key('Tab')  # to Cancel
        for answer in ('Return', 'Escape'):
            w.key('space')
            w.message('question|Are you sure you want to cancel Quorvel configuration?', answer)
            time.sleep(0.5)
            check(w.proc.poll() is None, f'new: Cancel answered with {answer} leaves the wizard open')
        w.key('Return')  # Enter presses Next
        w.page(1)
        w.next()
        w.message('message|Please select one of four choices.')
        w.click(360, 3120)  # No web server is installed
        w.next()
        w.page(2)
        w.next()
        w.message('message|Please select one of four options.')
        w.click(360, 2160)  # Installing Apache web server
        w.next()
        w.page(3)
        w.key('alt+d')  # Download Apache
        w.next()
        w.page(6)
        w.next()
        w.message('message|Please select one of two options.')
        w.click(360, 2520)  # the "/qv" option
        w.next()
        lines = w.page(7)
        for text in APACHE_LABELS_EMPTY:
            check(text in lines, f'new: page 7 asks for the folder: {text}')
        check(lines.count('box|') == 2, 'new: no default Apache folder exists here')
        w.type('C:\\htdocs\\')
        w.click(600, 2880)  # the scripts box
        w.type('C:\\cgi-bin')
        w.next()
        w.page(14)
        w.key('alt+b')  # Back shows the folders as the checks left them
        lines = w.page(7)
        check('box|C:\\htdocs' in lines and 'box|C:\\cgi-bin' in lines,
              f'new: page 7 keeps the folders, the trailing backslash dropped: {lines}')
        w.next()
        w.page(14)
        w.next()
        lines = w.page(10)
        check(CONFIRM_WRITE in lines, 'new: the confirmation text')
        w.next()
        lines = w.page(11, buttons=False)  # Finish waits for the action
        w.wait_for(lambda e: e[0] == 'page' and e[1] == 11 and
                   any(l == 'label|Configuration completed' for l in e[2]), 'the action to complete', 120)
        w.page(11)
        w.key('Return')  # Finish
        check(w.ended() == 0, 'new: Finish ends the wizard')
    finally:
        w.close()


def wait_window(name, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', f'^{name}$'],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.1)
    raise RuntimeError(f'no window {name}')


def modify_run(root):
    w = Wizard(root, 'modify')
    try:
        lines = w.page(0)
        check(WELCOME_MODIFY in lines, 'modify: the welcome text for an existing configuration')
        w.next()
        lines = w.page(13)
        for text in ACTION_MODE2:
            check(text in lines, f'modify: page 13 shows "{text}"')
        check(not any('new installation' in l or 'upgrading' in l for l in lines),
              'modify: page 13 hides New and Upgrade')
        w.key('space')  # the first action button: Modify
        lines = w.page(1)
        check('option|Apache web server is installed on this computer|1' in lines, 'modify: Apache from the record')
        w.next()
        lines = w.page(6)
        check('option|through "http://site_name/qv" or "http://site_ip/qv"|1' in lines, 'modify: /qv from the record')
        w.next()
        lines = w.page(7)
        check('box|C:\\htdocs' in lines and 'box|C:\\cgi-bin' in lines, 'modify: the folders from the record')
        for text in APACHE_LABELS_FILLED:
            check(text in lines, f'modify: page 7 row label: {text}')
        w.key('ctrl+a')
        w.type('C:\\htdocs2')
        w.key('Tab', 'Tab', 'ctrl+a')
        w.type('C:\\cgi-bin2')
        w.next()
        w.page(14)
        w.next()
        w.page(10)
        w.next()
        w.page(11, buttons=False)  # Finish waits for the action
        w.wait_for(lambda e: e[0] == 'page' and e[1] == 11 and
                   any(l == 'label|Configuration completed' for l in e[2]), 'the action to complete', 120)
        w.next()
        check(w.ended() == 0, 'modify: Finish ends the wizard')
    finally:
        w.close()


def error_run(root):
    records = os.path.join(root, 'qvinst', 'bin', 'qvi', 'qvi.cfg')
    os.rename(records, records + '.away')
    w = Wizard(root, 'error')
    try:
        lines = w.page(12)
        check(ERROR_START in lines, 'error: the installation error text')
        check(f'command|Finish|1|1|1|{NEXT_PX}' in lines, 'error: Finish in the place of Next')
        w.key("Return")  # Enter presses Finish
        check(w.ended() == 0, 'error: Enter presses Finish')
    finally:
        w.close()
        os.rename(records + '.away', records)


def main():
    os.makedirs(ART, exist_ok=True)
    for f in os.listdir(ART):
        os.remove(os.path.join(ART, f))
    root = tempfile.mkdtemp(prefix='qvwcfg-')
    os.chmod(root, 0o755)
    apache = None
    try:
        subprocess.run(['cmake', '--install', BUILD, '--prefix', os.path.join(root, 'qvinst')], check=True,
                       stdout=subprocess.DEVNULL)
        for d in ('htdocs', 'cgi-bin', 'htdocs2', 'cgi-bin2', 'stub'):
            os.makedirs(os.path.join(root, d))
        opened = os.path.join(root, 'opened.txt')
        stub = os.path.join(root, 'stub', 'xdg-open')
        with open(stub, 'w') as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{opened}"\n')
        os.chmod(stub, 0o755)

        new_run(root)
        check(os.path.exists(os.path.join(root, 'cgi-bin', 'qv', 'qv.exe')), 'new: the programs are deployed')
        check(os.path.exists(os.path.join(root, 'htdocs', 'qv', 'index.html')), 'new: the pages are deployed')
        with open(opened) as f:
            check('https://quorvel.org/download/qvddapache.html' in f.read().split('\n'),
                  'new: Download Apache opens its page')

        apache, port = serve(root)
        status, body = get(port, '/qv/')
        check(status == 200, f'the deployed index page answers ({status})')
        status, body = get(port, '/cgi-bin/qv/qv.exe?lng=eng')
        check(status == 200 and 'Quorvel' in body, f'the deployed entry page answers ({status})')
        stop(apache)
        apache = None

        modify_run(root)
        check(os.path.exists(os.path.join(root, 'cgi-bin2', 'qv', 'qv.exe')), 'modify: programs in the new folder')
        check(not os.path.exists(os.path.join(root, 'cgi-bin', 'qv', 'qv.exe')), 'modify: old programs removed')
        check(os.path.exists(os.path.join(root, 'htdocs2', 'qv', 'index.html')), 'modify: pages in the new folder')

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
