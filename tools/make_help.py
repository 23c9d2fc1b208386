#!/usr/bin/env python3
"""Writes the English help pages and the default welcome page.

The help sender (qvhlp.exe) answers "qvhlp.exe?lng=eng&htpc=<topic>" with
<install>hlp\\eng\\qvh<topic>eng.html; every page that has a help icon names
one topic. The pages are written here from one template so that they look
alike; the generated files are committed:

    python3 tools/make_help.py            # writes into site/install
    python3 tools/make_help.py --out DIR  # writes into DIR (same layout)

The help pages go out as ISO-8859-1 (the English pages' character set), so
their text is plain ASCII. The welcome page goes out as UTF-8.
"""

import argparse
import os

IMG = "../../images/qv/qvimg/"


def link(topic, text):
    return '<A HREF="qvhlp.exe?lng=eng&amp;htpc=%s">%s</A>' % (topic, text)


# topic -> (title, body). Bodies are HTML fragments, ASCII only.
TOPICS = {}


def topic(name, title, body):
    TOPICS[name] = (title, body.strip())


topic("index", "Help contents", """
<P>Quorvel is a web file manager: you log on with your browser and work with
the server folders that your account may reach. Choose a subject:</P>
<H2>Getting started</H2>
<UL>
<LI>%s</LI>
<LI>%s</LI>
</UL>
<H2>Working with files</H2>
<UL>
<LI>%s</LI>
</UL>
<H2>My preference (every account with a password)</H2>
<UL>
<LI>%s</LI>
<LI>%s</LI>
<LI>%s</LI>
</UL>
<H2>Administration</H2>
<UL>
<LI>%s</LI>
<LI>%s</LI>
<LI>Folders: %s, %s</LI>
<LI>Roots: %s, %s, %s, %s, %s</LI>
<LI>Permissions: %s, %s, %s, %s, %s</LI>
<LI>Users: %s, %s, %s, %s, %s, %s, %s, %s, %s</LI>
<LI>%s</LI>
<LI>Languages: %s, %s</LI>
</UL>
""" % (
    link("entry", "The entry page and logging on"),
    link("msg", "Messages on the entry page"),
    link("files", "The file manager"),
    link("cmprf", "My profile"),
    link("cmpwd", "Changing my password"),
    link("cmlng", "Choosing my language"),
    link("csumm", "Configuration summary"),
    link("clgtp", "Logon types"),
    link("cftmp", "upload temporary folder"),
    link("cfuhm", "user home folder"),
    link("crtnw", "new"), link("crtms", "choose to modify"),
    link("crtmd", "modify"), link("crtds", "choose to delete"),
    link("crtdl", "delete"),
    link("cpmnw", "new"), link("cpmms", "choose to modify"),
    link("cpmmd", "modify"), link("cpmds", "choose to delete"),
    link("cpmdl", "delete"),
    link("cunew", "new"), link("cumds", "choose to modify"),
    link("cumdf", "modify"), link("cusss", "choose to suspend"),
    link("cussp", "suspend"), link("curas", "choose to reactivate"),
    link("curac", "reactivate"), link("cudls", "choose to delete"),
    link("cudlt", "delete"),
    link("canfd", "Anonymous folders"),
    link("cldft", "default language"), link("clopt", "optional languages"),
))

topic("entry", "The entry page and logging on", """
<P>The entry page is the first page of the site. On the left it shows the
welcome message; on the right it shows one logon box for each kind of account
that may log on at the moment. The administrator decides which kinds these
are (see %s).</P>
<H2>How to log on</H2>
<UL>
<LI><B>Administrator / User</B>: type your user ID and your password and
click the button of the box. Depending on the site, there is one box for
administrators and users together or one box for each.</LI>
<LI><B>Anonymous</B>: click the button of the box. No user ID or password is
needed; you reach only the folders that the site shares with visitors.</LI>
<LI><B>Built-in Administrator</B>: this box appears only when the browser
runs on the server itself. Type the built-in administrator's password.</LI>
</UL>
<P>After a successful logon you land in the file manager (see %s); the
built-in administrator lands on the configuration pages. Spaces typed before
or after the user ID or the password are ignored.</P>
<H2>If the logon fails</H2>
<P>The logon box tells you why: a wrong user ID or password, or a kind of
account that may not log on now. Check the CAPS LOCK key and try again, or ask
the administrator of the site. A suspended account cannot log on until it is
reactivated.</P>
<P>Your session lasts as long as you keep working: a page that has been left
alone for longer than the session length of the site (one hour unless the
administrator chose otherwise) sends you back here to log on again.</P>
""" % (link("clgtp", "Logon types"), link("files", "The file manager")))

topic("msg", "Messages on the entry page", """
<P>When a page cannot be answered, Quorvel brings you back to the entry page
and shows a message in a red box in place of the welcome message.</P>
<UL>
<LI><B>The session is expired, please login again.</B> The page you used was
older than the session length of the site. Log on again; nothing you saved
is lost.</LI>
<LI><B>Please enter User ID and Password to login again.</B> The request did
not carry a valid logon, or the account was suspended or deleted in the
meantime. Log on again.</LI>
<LI><B>No remote access allowed for Built-in Administrator.</B> The built-in
administrator works only from a browser on the server itself.</LI>
<LI><B>The request method is incorrect.</B> A page was opened in a way that
it does not accept, for example from a bookmark. Start from the entry page.</LI>
<LI><B>The quorvel's version is incorrect.</B> The configuration of the site
belongs to another version. Tell the administrator.</LI>
<LI><B>ERR10004, please report to the Administrator.</B> Something in the
request or in the configuration is wrong. Tell the administrator what you did
just before.</LI>
</UL>
<P>A box that shows <B>QVERR</B> followed by a number means that the site's
configuration has a problem that only the administrator can solve.</P>
""")

topic("files", "The file manager", """
<P>The file manager is where you work with files. The left pane
(<B>Local</B>) uploads files from your computer; the right pane
(<B>Server</B>) lists a folder of the server; the arrows in the middle move
files between the two.</P>
<H2>Moving around</H2>
<P>At the top you see the list of the folders your account may reach: your
home folder, the folders shared with you, and so on. Tick a folder and click
<B>Open</B> to go into it. The address above the list shows where you are;
<IMG SRC="%sarrowupe.gif" WIDTH="12" HEIGHT="12" ALT="Up"> goes up one folder
and <IMG SRC="%sarrowtope.gif" WIDTH="12" HEIGHT="12" ALT="Top"> goes back to
the list of your folders.</P>
<H2>Commands</H2>
<P>Tick the items in the list first, then click a command. A command shown in
grey is not allowed in this folder.</P>
<UL>
<LI><B>New</B>: creates a folder named New Folder; use <B>Rename</B> to
give it the name you want.</LI>
<LI><B>Open</B>: opens the ticked folder, or shows the ticked file in the
browser (files the browser cannot show are downloaded).</LI>
<LI><B>Copy</B>: puts the ticked files and folders on the clipboard.</LI>
<LI><B>Paste</B>: copies what is on the clipboard into the folder you are in.
An item whose name is already taken gets a free name.</LI>
<LI><B>Rename</B>: gives the ticked item the name you type.</LI>
<LI><B>Delete</B>: deletes the ticked files and folders, folders with
everything in them. This cannot be undone.</LI>
<LI><B>View</B> and <B>Clear</B> (clipboard): show what is on the clipboard,
or empty it.</LI>
</UL>
<H2>Download and upload</H2>
<UL>
<LI><B>Download</B>
(<IMG SRC="%sarrowlse.gif" WIDTH="12" HEIGHT="12" ALT="Download">):
tick one file in the list and click the left arrow; the browser saves
it.</LI>
<LI><B>Upload</B>
(<IMG SRC="%sarrowrse.gif" WIDTH="12" HEIGHT="12" ALT="Upload">):
choose up to fifteen files in the left pane and click the right arrow; they
are stored in the folder you are in.</LI>
</UL>
<P>What you may do depends on the folder: in your home folder you may do
everything, in a shared folder only what its permission allows. Click
<B>LOGOFF</B> when you are done.</P>
""" % (IMG, IMG, IMG, IMG))

topic("csumm", "Configuration summary", """
<P>The summary is the first configuration page of the administrators. It
shows at a glance how the site is set up: the number of active
administrators and users, whether users can have home folders, the number of
roots, permissions and anonymous folders, the languages installed on the
server, the default language and how many optional languages are
offered.</P>
<P>The summary only shows facts; nothing is changed here. Use the navigation
on the left to open the page that changes a setting. <B>FILES</B> in the menu
takes you to the file manager.</P>
""")

topic("clgtp", "Logon types", """
<P>This page decides which kinds of account may log on at all. Tick the
kinds that may log on and click <B>OK</B>:</P>
<UL>
<LI><B>Administrator</B>: administrators manage users, permissions and the
anonymous folders, and reach every root in the file manager.</LI>
<LI><B>User</B>: users reach their home folder and the permissions given to
them.</LI>
<LI><B>Anonymous</B>: visitors without an account reach the anonymous
folders.</LI>
</UL>
<P>The built-in administrator may always log on, but only from a browser on
the server itself; this cannot be changed here. A kind that is not ticked
gets no logon box on the entry page, and its accounts keep their settings
until it is ticked again.</P>
""")

topic("cftmp", "Upload temporary folder", """
<P>Uploaded files first arrive in a temporary folder of the server and are
then moved into the folder the user chose. This page sets that temporary
folder.</P>
<P>Type the full path of a server folder, for example C:\\temp, and click
<B>OK</B>. Tick the box to create the folder when it does not exist yet. The
web server must be allowed to write into it. Only the built-in administrator
can change this setting.</P>
""")

topic("cfuhm", "User home folder", """
<P>Every account can have a home folder of its own: a folder named like the
user ID inside the folder set here. For example, with the folder
C:\\qvuserhome the user alice works in C:\\qvuserhome\\alice.</P>
<P>Type the full path of the server folder and click <B>OK</B>; tick the box
to create it when it does not exist. Whether an account has a home folder is
chosen on the user's page (see %s). While this setting is empty, no account
has a home folder.</P>
""" % link("cunew", "New user"))

topic("crtnw", "New root", """
<P>A root is a server folder that Quorvel publishes under a short name, its
alias. Permissions and anonymous folders are always given below a root, and
administrators see every root as a folder of their own in the file
manager.</P>
<UL>
<LI><B>Root alias</B>: the short name, for example Projects. It may not
contain \\ / : * ? &quot; &lt; &gt; | and must be new.</LI>
<LI><B>Folder</B>: the full path of the server folder, for example
D:\\shares\\projects. Tick the box to create it when it does not exist.</LI>
</UL>
<P>Click <B>OK</B> to save the root. Only the built-in administrator manages
roots.</P>
""")

topic("crtms", "Modify a root: choose the root", """
<P>Choose the root whose folder you want to change from the list and click
<B>OK</B>. The next page shows the root with its folder (see %s).</P>
""" % link("crtmd", "Modify a root"))

topic("crtmd", "Modify a root", """
<P>This page changes the server folder of a root. The alias stays the same,
so the permissions and anonymous folders that use the root follow it to the
new folder; they are listed on the page for your information.</P>
<P>Type the new full path, tick the box to create the folder when it does
not exist, and click <B>OK</B>. The files in the old folder are not moved.</P>
""")

topic("crtds", "Delete a root: choose the root", """
<P>Choose the root you want to delete from the list and click <B>OK</B>. The
next page asks you to confirm (see %s).</P>
""" % link("crtdl", "Delete a root"))

topic("crtdl", "Delete a root", """
<P>Click <B>OK</B> to delete the root. Only the root's entry is removed: its
server folder and the files in it stay where they are.</P>
<P>A root that is still used by a permission or an anonymous folder cannot be
deleted; the page lists what uses it. Delete or change those first.</P>
""")

topic("cpmnw", "New permission", """
<P>A permission publishes one folder to the users who are given it. It names
a root, a folder below the root, and what its users may do there. Users see
each of their permissions as a folder of their own in the file manager.</P>
<UL>
<LI><B>Permission alias</B>: the name users see, for example Reports. It may
not contain \\ / : * ? &quot; &lt; &gt; | and must be new.</LI>
<LI><B>Root</B>: the root the folder lies in.</LI>
<LI><B>Path</B>: the folder below the root's folder, for example
2024\\reports; leave it empty to publish the root's folder itself. It may not
lead out of the root (no part . or ..). Tick the box to create it.</LI>
<LI><B>Rights</B>: <B>Download</B> lets users download files;
<B>Upload</B> lets them upload; <B>Read</B> lets them copy items to the
clipboard; <B>Write</B> lets them create folders, paste, rename and
delete.</LI>
</UL>
<P>Click <B>OK</B> to save. Give the permission to users on their page (see
%s).</P>
""" % link("cumdf", "Modify a user"))

topic("cpmms", "Modify a permission: choose it", """
<P>Choose the permission you want to change from the list and click
<B>OK</B>. The next page shows it (see %s).</P>
""" % link("cpmmd", "Modify a permission"))

topic("cpmmd", "Modify a permission", """
<P>Change the root, the path below it or the rights of the permission and
click <B>OK</B>. The alias cannot be changed; to rename a permission, create
a new one and delete the old one.</P>
<P>The change takes effect at the next page of every user who holds the
permission. The users who hold it are listed on the page.</P>
""")

topic("cpmds", "Delete a permission: choose it", """
<P>Choose the permission you want to delete from the list and click
<B>OK</B>. The next page asks you to confirm (see %s).</P>
""" % link("cpmdl", "Delete a permission"))

topic("cpmdl", "Delete a permission", """
<P>Only a permission that no account holds can be deleted: when accounts
still hold it, the page lists them and offers no <B>OK</B>. Take the
permission away from those accounts first (see %s).</P>
<P>Click <B>OK</B> to delete the permission. Its folder and the files in it
stay on the server, unless you tick the box to delete the folder with
everything in it as well; the root's own folder is never deleted here.
Deleted files cannot be brought back.</P>
""" % link("cumdf", "Modify a user"))

topic("cunew", "New user", """
<P>This page creates an account.</P>
<UL>
<LI><B>User ID</B>: the name used to log on, up to ten characters. It may not
contain \\ / : * ? &quot; &lt; &gt; | and must be new.</LI>
<LI><B>First Name</B>, <B>Last Name</B>: optional.</LI>
<LI><B>Password</B> and <B>Confirm Password</B>: type the same password
twice.</LI>
<LI><B>Account Type</B>: <B>User</B> works with the home folder and the
permissions given here; <B>Administrator</B> also manages users, permissions
and the anonymous folders.</LI>
<LI><B>Home Folder</B>: tick it to give the account its own folder under the
user home folder (see %s).</LI>
<LI><B>Permission</B>: choose up to five permissions for the account.</LI>
</UL>
<P>Click <B>OK</B> to create the account. Tell the person their user ID and
password; they can change the password themselves later.</P>
""" % link("cfuhm", "User home folder"))

topic("cumds", "Modify a user: choose the user", """
<P>Choose the account you want to change from the list and click <B>OK</B>.
Administrators are marked as such after their user ID. The next page shows
the account (see %s).</P>
""" % link("cumdf", "Modify a user"))

topic("cumdf", "Modify a user", """
<P>Change the names, the home folder or the permissions of the account and
click <B>OK</B>.</P>
<UL>
<LI>Leave both password fields empty to keep the password; type a new one
twice to replace it.</LI>
<LI>The user ID and the account type cannot be changed.</LI>
<LI>Each of the five <B>Permission</B> lists holds one permission; choose the
empty entry to take one away.</LI>
</UL>
""")

topic("cusss", "Suspend a user: choose the user", """
<P>Choose the account you want to suspend from the list and click
<B>OK</B>. The next page asks you to confirm (see %s).</P>
""" % link("cussp", "Suspend a user"))

topic("cussp", "Suspend a user", """
<P>A suspended account cannot log on, and a person who is logged on with it
is sent back to the entry page at their next click. Its settings, home
folder and permissions are kept.</P>
<P>Click <B>OK</B> to suspend the account. You can reactivate it later (see
%s), or delete it for good (see %s).</P>
""" % (link("curac", "Reactivate a user"), link("cudlt", "Delete a user")))

topic("curas", "Reactivate a user: choose the user", """
<P>The list holds the suspended accounts. Choose the one you want to
reactivate and click <B>OK</B>. An empty list means that no account is
suspended.</P>
""")

topic("curac", "Reactivate a user", """
<P>Click <B>OK</B> to reactivate the account: it may log on again with its
old password, home folder and permissions.</P>
""")

topic("cudls", "Delete a user: choose the user", """
<P>Only suspended accounts can be deleted, so the list holds the suspended
accounts. Choose one and click <B>OK</B>; the next page asks you to confirm
(see %s). To delete an active account, suspend it first.</P>
""" % link("cudlt", "Delete a user"))

topic("cudlt", "Delete a user", """
<P>Click <B>OK</B> to delete the account for good. It is also removed from
every permission it held.</P>
<P>Tick <B>Delete the folder and its sub-folder(s)</B> to delete the
account's home folder with all its files as well; leave it unticked to keep
the files on the server. Deleted files cannot be brought back.</P>
""")

topic("canfd", "Anonymous folders", """
<P>Visitors who log on as <B>Anonymous</B> reach at most three folders, the
anonymous folders 1, 2 and 3. Each page of this group sets one of them.</P>
<UL>
<LI><B>Root</B>: the root the folder lies in; choose the empty entry to
switch the folder off.</LI>
<LI><B>Folder</B>: the path below the root's folder, or empty for the root's
folder itself. Tick the box to create it when it does not exist.</LI>
<LI><B>Download</B>, <B>Upload</B>, <B>Read</B>: what visitors may do. Read
lets them open the folder and see its contents.</LI>
</UL>
<P>Click <B>OK</B> to save. Visitors can log on only while the anonymous
logon type is switched on (see %s) and at least one anonymous folder is
set.</P>
""" % link("clgtp", "Logon types"))

topic("cldft", "Default language", """
<P>The default language is the language of the pages for everyone who has
not chosen another one. Choose it from the languages installed on the server
and click <B>OK</B>.</P>
""")

topic("clopt", "Optional languages", """
<P>Besides the default language, up to four more languages can be offered.
Choose them from the languages installed on the server and click <B>OK</B>.
Each account can also choose its own language (see %s).</P>
""" % link("cmlng", "My language"))

topic("cmprf", "My profile", """
<P>This page shows your own account: your user ID, your name, your account
type, whether you have a home folder, your preferred language and the
permissions you hold. It is the first configuration page of users.</P>
<P>Use the navigation on the left to change your password (see %s).
<B>FILES</B> in the menu takes you back to the file manager.</P>
""" % link("cmpwd", "My password"))

topic("cmpwd", "My password", """
<P>To change your password, type your current password, then the new
password twice, and click <B>OK</B>. A password has 6 to 16 characters;
spaces at the beginning or the end are not part of it.</P>
<P>Use the new password the next time you log on. If you have forgotten your
current password, ask an administrator to set a new one for you.</P>
""")

topic("cmlng", "My language", """
<P>Choose the language of your pages from the languages installed on the
server and click <B>OK</B>. The choice is kept with your account and used each time you
log on.</P>
""")


PAGE = """<HTML>
<HEAD>
<TITLE>Quorvel Help - {title}</TITLE>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=ISO-8859-1">
<STYLE TYPE="text/css"><!--
  BODY {{ margin: 0; padding: 0; background-color: #ffffff; font-family: Verdana,Arial,Helvetica; font-size: 12px; color: #000066; }}
  .head {{ border-bottom: 2px solid #ef0000; padding: 6px 10px; }}
  .head TD {{ font-family: Verdana,Arial,Helvetica; font-size: 12px; }}
  .main {{ padding: 4px 14px 14px 14px; line-height: 1.45em; }}
  H1 {{ font-size: 15px; color: #ef0000; margin: 12px 0 8px 0; }}
  H2 {{ font-size: 13px; color: #003366; margin: 14px 0 4px 0; }}
  UL {{ margin-top: 4px; padding-left: 20px; }}
  LI {{ margin-bottom: 4px; }}
  A {{ color: #006dba; text-decoration: none; }}
  A:hover {{ text-decoration: underline; }}
  .foot {{ border-top: 1px solid #cccccc; padding: 6px 10px; text-align: right; }}
//--></STYLE>
</HEAD>
<BODY>
<DIV CLASS="head">
<TABLE WIDTH="100%" CELLPADDING="0" CELLSPACING="0" BORDER="0">
<TR>
<TD WIDTH="70"><IMG SRC="{img}qvlogo30x60.gif" WIDTH="60" HEIGHT="30" BORDER="0" ALT="Quorvel"></TD>
<TD>{contents}</TD>
<TD ALIGN="RIGHT"><A HREF="javascript:window.close()" TITLE="Close"><IMG SRC="{img}close16x16.gif" WIDTH="16" HEIGHT="16" BORDER="0" ALT="Close"></A></TD>
</TR>
</TABLE>
</DIV>
<DIV CLASS="main">
<H1>{title}</H1>
{body}
</DIV>
<DIV CLASS="foot"><A HREF="javascript:window.close()">Close</A></DIV>
</BODY>
</HTML>
"""

WELCOME = """<!DOCTYPE html>
<!--
  The default welcome message of the entry page. To show your own, place a
  page named wlcm.html in the folder cstm\\cmsg of the installation; it is
  sent as it is, so write it in UTF-8.
-->
<html>
<head>
<meta charset="UTF-8">
<title>Welcome to Quorvel</title>
<style type="text/css">
  body { margin: 0; background-color: #ffffff; font-family: Verdana, Arial, Helvetica, sans-serif; color: #000066; }
  .box { width: 640px; margin: 30px auto 0 auto; }
  h1 { font-size: 20px; color: #ef0000; font-weight: normal; margin: 0 0 6px 0; }
  .rule { height: 2px; background-color: #ef0000; margin-bottom: 18px; }
  p { font-size: 13px; line-height: 1.6em; margin: 0 0 12px 0; }
  ul { font-size: 13px; line-height: 1.6em; margin: 0 0 12px 0; padding-left: 22px; }
</style>
</head>
<body>
<div class="box">
<h1>Welcome to Quorvel</h1>
<div class="rule"></div>
<p>Quorvel lets you reach your files on this server from any browser:
browse your folders, upload and download files, and copy, rename or delete
them &ndash; within the folders that your account may reach.</p>
<ul>
<li>To log on, enter your user ID and password in the logon box on the
right.</li>
<li>If this site welcomes visitors, the <b>Anonymous</b> box lets you in
without an account.</li>
<li>Click the question mark at the top right for help on any page.</li>
</ul>
<p>Don&rsquo;t have an account? Ask the administrator of this site.</p>
</div>
</body>
</html>
"""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "site", "install"))
    args = parser.parse_args()
    help_dir = os.path.join(args.out, "hlp", "eng")
    msg_dir = os.path.join(args.out, "msg")
    os.makedirs(help_dir, exist_ok=True)
    os.makedirs(msg_dir, exist_ok=True)
    for name, (title, body) in sorted(TOPICS.items()):
        contents = "" if name == "index" else link("index", "Contents")
        page = PAGE.format(title=title, body=body, img=IMG, contents=contents)
        page.encode("ascii")  # the pages go out as ISO-8859-1: keep them ASCII
        with open(os.path.join(help_dir, "qvh%seng.html" % name), "w",
                  encoding="ascii", newline="\n") as f:
            f.write(page)
    with open(os.path.join(msg_dir, "qvwlcm.html"), "w", encoding="utf-8",
              newline="\n") as f:
        f.write(WELCOME)


if __name__ == "__main__":
    main()
