// What the mail program does around the add-on: its calendar manager and address books, whose own CalDAV and
// CardDAV code keeps each of them in step with the server once the add-on has set it up. As the mail program's
// does, it lists the collection's tags, fetches what changed with a multiget, creates with "If-None-Match: *",
// edits and deletes with "If-Match:", and on 412 keeps the server's version.
"use strict";

const path = require("path");
const { exchange, logins } = require("./http_request");
const { DOMParser } = require(path.resolve(__dirname, "../node/node_modules/xmldom"));

const DAV = "DAV:";
const problems = [];
const pending = new Set();

// The add-on walks elements by `children`, which the DOM of the mail program has.
const element = new DOMParser().parseFromString("<a/>", "application/xml").documentElement;
Object.defineProperty(Object.getPrototypeOf(element), "children", {
  get() { return Array.from(this.childNodes).filter((node) => node.nodeType === 1); },
});

function parse(text) {
  return new DOMParser({ errorHandler: { warning() {}, error() {}, fatalError() {} } }).parseFromString(text, "application/xml");
}

function child(node, namespace, name) {
  return Array.from(node.getElementsByTagNameNS(namespace, name))[0] ?? null;
}

/// Each response of a multistatus: href, the 200 propstat's properties by local name, and whether it is a collection.
function responses(text) {
  const found = [];
  for (const response of Array.from(parse(text).getElementsByTagNameNS(DAV, "response"))) {
    const properties = {};
    for (const propstat of Array.from(response.getElementsByTagNameNS(DAV, "propstat"))) {
      if (!/ 200 /.test(child(propstat, DAV, "status")?.textContent ?? "")) continue;
      for (const property of child(propstat, DAV, "prop")?.children ?? []) properties[property.localName] = property;
    }
    found.push({ href: child(response, DAV, "href")?.textContent ?? "", properties,
      collection: !!(properties.resourcetype && child(properties.resourcetype, DAV, "collection")) });
  }
  return found;
}

const samePath = (one, other) => decodeURIComponent(one).replace(/\/$/, "") === decodeURIComponent(other).replace(/\/$/, "");
const uidOf = (text) => /^UID:(.*?)\r?$/m.exec(text)?.[1] ?? null;

const KINDS = {
  calendar: {
    mediaType: "text/calendar; charset=utf-8", suffix: ".ics", dataNamespace: "urn:ietf:params:xml:ns:caldav",
    data: "calendar-data", report: "C:calendar-multiget",
  },
  addressbook: {
    mediaType: "text/vcard; charset=utf-8", suffix: ".vcf", dataNamespace: "urn:ietf:params:xml:ns:carddav",
    data: "address-data", report: "C:addressbook-multiget",
  },
};

/// One calendar or address book of the mail program, with its copy of the server's items by href.
class DavCollection {
  constructor(url, kind) {
    this.url = url;
    this.kind = KINDS[kind];
    this.items = new Map();
  }
  async request(method, href, body = "", headers = {}) {
    const response = await exchange({ url: new URL(href, this.url).href, method, body, headers });
    if (response.status >= 500) problems.push({ level: "error", message: `${method} ${href}: ${response.status}`, details: response.text });
    return response;
  }
  hrefOf(uid) {
    for (const [href, item] of this.items) if (uidOf(item.text) === uid) return href;
    return null;
  }
  async tagOf(href) {
    const answer = await this.request("PROPFIND", href, '<D:propfind xmlns:D="DAV:"><D:prop><D:getetag/></D:prop></D:propfind>',
      { Depth: "0" });
    return answer.status === 207 ? responses(answer.text)[0]?.properties.getetag?.textContent ?? null : null;
  }
  /// Brings the copy in step: new and changed items are fetched, those gone are dropped.
  async refresh() {
    const listing = await this.request("PROPFIND", this.url,
      '<D:propfind xmlns:D="DAV:"><D:prop><D:getetag/><D:resourcetype/></D:prop></D:propfind>', { Depth: "1" });
    if (listing.status !== 207) {
      problems.push({ level: "error", message: `PROPFIND ${this.url}: ${listing.status}`, details: listing.text });
      return;
    }
    const listed = responses(listing.text).filter((entry) => !entry.collection && !samePath(entry.href, new URL(this.url).pathname));
    for (const href of [...this.items.keys()]) {
      if (!listed.some((entry) => samePath(entry.href, href))) this.items.delete(href);
    }
    const changed = listed.filter((entry) => this.items.get(entry.href)?.etag !== entry.properties.getetag?.textContent);
    if (!changed.length) return;
    const hrefs = changed.map((entry) => `<D:href>${entry.href}</D:href>`).join("");
    const body = `<${this.kind.report} xmlns:D="DAV:" xmlns:C="${this.kind.dataNamespace}"><D:prop><D:getetag/>` +
      `<C:${this.kind.data}/></D:prop>${hrefs}</${this.kind.report}>`;
    const answer = await this.request("REPORT", this.url, body, { Depth: "1", "Content-Type": "application/xml; charset=utf-8" });
    for (const entry of answer.status === 207 ? responses(answer.text) : []) {
      const data = entry.properties[this.kind.data]?.textContent;
      if (data !== undefined) this.items.set(entry.href, { etag: entry.properties.getetag?.textContent ?? null, text: data });
    }
  }
  /// A new item of the user's, under its UID's name as the mail program names it.
  async add(text) {
    const href = new URL(this.url).pathname + encodeURIComponent(uidOf(text)) + this.kind.suffix;
    const answer = await this.request("PUT", href, text, { "If-None-Match": "*", "Content-Type": this.kind.mediaType });
    if (answer.status !== 201 && answer.status !== 204) return { status: answer.status, text: answer.text };
    this.items.set(href, { etag: answer.headers.etag ?? (await this.tagOf(href)), text });
    return { status: answer.status, href };
  }
  /// An edit of the user's; when the server holds another version, the server's is kept.
  async modify(uid, text) {
    const href = this.hrefOf(uid);
    const answer = await this.request("PUT", href, text, { "If-Match": this.items.get(href).etag, "Content-Type": this.kind.mediaType });
    if (answer.status === 412) return { status: 412, conflict: await this.takeServers(href) };
    if (answer.status < 300) this.items.set(href, { etag: answer.headers.etag ?? (await this.tagOf(href)), text });
    return { status: answer.status, href };
  }
  async remove(uid) {
    const href = this.hrefOf(uid);
    const answer = await this.request("DELETE", href, "", { "If-Match": this.items.get(href).etag });
    if (answer.status === 412) return { status: 412, conflict: await this.takeServers(href) };
    if (answer.status < 300 || answer.status === 404) this.items.delete(href);
    return { status: answer.status, href };
  }
  async takeServers(href) {
    const got = await this.request("GET", href);
    if (got.status === 200) this.items.set(href, { etag: got.headers.etag ?? null, text: got.text });
    return got.status === 200 ? got.text : null;
  }
  describe() {
    return [...this.items].map(([href, item]) => ({ href, etag: item.etag, uid: uidOf(item.text), text: item.text }));
  }
}

/// Runs a sync as the mail program does, in the background; the harness waits for it.
function inBackground(job) {
  const run = job().catch((error) => problems.push({ level: "error", message: String(error?.stack || error) }));
  pending.add(run);
  run.finally(() => pending.delete(run));
}

async function settled() {
  while (pending.size) await Promise.all([...pending]);
}

class Calendar {
  constructor(type, uri) {
    this.type = type;
    this.uri = uri;
    this.properties = {};
    this.dav = new DavCollection(uri.address, "calendar");
  }
  setProperty(name, value) { this.properties[name] = value; }
  getProperty(name) { return this.properties[name] ?? null; }
  refresh() { inBackground(() => this.dav.refresh()); }
}

const calendars = [];
const cal = {
  getUUID: () => `cal-${calendars.length + 1}`,
  manager: {
    getCalendars: () => [...calendars],
    createCalendar: (type, uri) => new Calendar(type, uri),
    // A calendar that is registered is read at once.
    registerCalendar(calendar) {
      calendars.push(calendar);
      calendar.refresh();
    },
  },
};

class nsIAbDirectory {}

class Directory extends nsIAbDirectory {
  constructor(name, id) {
    super();
    Object.assign(this, { dirName: name, dirPrefId: id, fileName: `abook-${id}.sqlite`, dirType: 102, values: {} });
  }
  setStringValue(name, value) { this.values[name] = value; }
  getStringValue(name, fallback) { return this.values[name] ?? fallback; }
  setBoolValue(name, value) { this.values[name] = value; }
}

const directories = [];
const addressBook = {
  get directories() { return [...directories]; },
  newAddressBook(name) {
    const directory = new Directory(name, `ldap_2.servers.book${directories.length + 1}`);
    directories.push(directory);
    return directory.dirPrefId;
  },
  getDirectoryFromId: (id) => directories.find((directory) => directory.dirPrefId === id) ?? null,
};

const books = new Map();
const CardDAVDirectory = {
  forFile(fileName) {
    const directory = directories.find((candidate) => candidate.fileName === fileName);
    if (!directory) throw new Error(`no address book ${fileName}`);
    if (!books.has(fileName)) books.set(fileName, new DavCollection(directory.getStringValue("carddav.url"), "addressbook"));
    const book = books.get(fileName);
    return { fetchAllFromServer: () => inBackground(() => book.refresh()), syncWithServer: () => inBackground(() => book.refresh()) };
  },
};

/// The logins that the add-on set up for the mail program's own requests.
function keepLogin(prePath, realm, user, password) {
  logins.set(`${prePath} ${realm}`, { user, password });
}

/// The mail program's copy of a folder's collection, by its URL.
function collectionAt(url) {
  const calendar = calendars.find((candidate) => candidate.uri.address === url);
  if (calendar) return calendar.dav;
  const directory = directories.find((candidate) => candidate.getStringValue("carddav.url") === url);
  return directory ? books.get(directory.fileName) ?? null : null;
}

module.exports = {
  CardDAVDirectory, MailServices: { ab: addressBook }, cal, collectionAt, keepLogin, nsIAbDirectory, problems, settled,
  DOMParser,
};
