// Drives tsdav as a calendar and address-book app does, and prints what each step saw as one JSON document.
// Usage: node tsdav_steps.mjs URL USER PASSWORD. A step that throws is recorded with its error and the rest go on.
import { createDAVClient } from "tsdav";
import { password, report, step, steps, url, username } from "./steps.mjs";

const answer = async (response) => ({ status: response.status, etag: response.headers.get("etag") });
const objects = (found) => (found ?? []).map(({ url, etag, data }) => ({ url: new URL(url).pathname, etag, data }));
const named = (found, name) => {
  const object = found?.find((listed) => listed.url.endsWith("/" + name));
  if (!object) throw new Error(`nothing is listed as ${name}: ${(found ?? []).map((listed) => listed.url).join(", ")}`);
  return object;
};

function event(uid, summary, start, extra = "") {
  return ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//tsdav test//EN", "BEGIN:VEVENT", `UID:${uid}`,
          "DTSTAMP:20240101T000000Z", `DTSTART:${start}`, "DURATION:PT1H", `SUMMARY:${summary}`, extra,
          "END:VEVENT", "END:VCALENDAR", ""].filter((line, index, lines) => line || index === lines.length - 1)
      .join("\r\n");
}

function card(uid, name) {
  return ["BEGIN:VCARD", "VERSION:3.0", `UID:${uid}`, `FN:${name}`, `N:${name.split(" ").reverse().join(";")};;;`,
          "EMAIL;TYPE=INTERNET:ann@example.test", "END:VCARD", ""].join("\r\n");
}

// A group as address-book apps write it: a card of its own kind that lists its members by UID.
function group(uid, name, member) {
  return ["BEGIN:VCARD", "VERSION:3.0", `UID:${uid}`, `FN:${name}`, `N:${name};;;;`, "X-ADDRESSBOOKSERVER-KIND:group",
          `X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:${member}`, "END:VCARD", ""].join("\r\n");
}

const credentials = { username, password };
const calendarClient = await step("createDAVClient", () =>
  createDAVClient({ serverUrl: `${url}/dav/`, credentials, authMethod: "Basic", defaultAccountType: "caldav" }));
if (calendarClient) steps.createDAVClient.value = true;

if (calendarClient) {
  const calendars = await step("fetchCalendars", async () => {
    const found = await calendarClient.fetchCalendars();
    return found.map(({ url, displayName, ctag, components }) => ({ url: new URL(url).pathname, displayName, ctag,
                                                                    components }));
  });
  const listed = await calendarClient.fetchCalendars().catch(() => []);
  const calendar = listed.find((found) => found.url.endsWith("/Calendar/"));
  steps.calendar = { value: calendar && new URL(calendar.url).pathname };

  if (calendar) {
    // Names of the client's own, which are not the events' UIDs.
    const march = "team meeting.ics";
    const april = "Grüße ☃.ics";
    await step("createCalendarObject", async () => ({
      march: await answer(await calendarClient.createCalendarObject({
        calendar, filename: encodeURIComponent(march), iCalString: event("uid-march-1", "Planning", "20240305T100000Z") })),
      april: await answer(await calendarClient.createCalendarObject({
        calendar, filename: encodeURIComponent(april),
        iCalString: event("uid-april-2", "Grüße aus Köln", "20240410T090000Z") })),
    }));
    const all = await step("fetchCalendarObjects", async () => objects(await calendarClient.fetchCalendarObjects({ calendar })));
    await step("fetchCalendarObjects in March", async () => objects(await calendarClient.fetchCalendarObjects({
      calendar, timeRange: { start: "2024-03-01T00:00:00Z", end: "2024-04-01T00:00:00Z" } })));

    await step("updateCalendarObject", async () => {
      const stored = named(all, encodeURIComponent(march));
      const data = event("uid-march-1", "Planning, moved", "20240306T100000Z");
      const response = await calendarClient.updateCalendarObject({
        calendarObject: { url: new URL(stored.url, url).href, data, etag: stored.etag } });
      const again = objects(await calendarClient.fetchCalendarObjects({ calendar }));
      return { ...(await answer(response)), after: named(again, encodeURIComponent(march)) };
    });
    await step("syncCalendars", async () => {
      const before = { ...calendar, objects: all.map((object) => ({ ...object, url: new URL(object.url, url).href })) };
      const result = await calendarClient.syncCalendars({ oldCalendars: [before], detailedResult: true });
      return { created: result.created.length, deleted: result.deleted.length,
               updated: result.updated.map((found) => ({ url: new URL(found.url).pathname, objects: objects(found.objects) })) };
    });
    await step("deleteCalendarObject", async () => {
      const current = named(objects(await calendarClient.fetchCalendarObjects({ calendar })), encodeURIComponent(april));
      const response = await calendarClient.deleteCalendarObject({
        calendarObject: { url: new URL(current.url, url).href, etag: current.etag } });
      const after = objects(await calendarClient.fetchCalendarObjects({ calendar }));
      return { ...(await answer(response)), left: after.map((object) => object.url) };
    });
  }
}

const cardClient = await step("createDAVClient for cards", () =>
  createDAVClient({ serverUrl: `${url}/dav/`, credentials, authMethod: "Basic", defaultAccountType: "carddav" }));
if (cardClient) steps["createDAVClient for cards"].value = true;
if (cardClient) {
  const books = await cardClient.fetchAddressBooks().catch((error) => {
    steps.fetchAddressBooks = { error: String(error) };
    return [];
  });
  steps.fetchAddressBooks ??= { value: books.map((book) => new URL(book.url).pathname) };
  const addressBook = books.find((book) => book.url.endsWith("/Contacts/"));
  if (addressBook) {
    const name = "ann doe.vcf";
    const friends = "Freunde.vcf";
    await step("createVCard", async () => ({
      card: await answer(await cardClient.createVCard({
        addressBook, filename: encodeURIComponent(name), vCardString: card("uid-ann-3", "Ann Doe") })),
      group: await answer(await cardClient.createVCard({
        addressBook, filename: friends, vCardString: group("uid-friends-4", "Freunde", "uid-ann-3") })),
    }));
    const cards = await step("fetchVCards", async () => objects(await cardClient.fetchVCards({ addressBook })));
    await step("updateVCard", async () => {
      const stored = named(cards, encodeURIComponent(name));
      const response = await cardClient.updateVCard({
        vCard: { url: new URL(stored.url, url).href, data: card("uid-ann-3", "Ann Smith"), etag: stored.etag } });
      const after = named(objects(await cardClient.fetchVCards({ addressBook })), encodeURIComponent(name));
      return { ...(await answer(response)), after };
    });
    await step("deleteVCard", async () => {
      const listed = objects(await cardClient.fetchVCards({ addressBook }));
      const statuses = [];
      for (const stored of [named(listed, friends), named(listed, encodeURIComponent(name))]) {
        const response = await cardClient.deleteVCard({ vCard: { url: new URL(stored.url, url).href, etag: stored.etag } });
        statuses.push(response.status);
      }
      const after = objects(await cardClient.fetchVCards({ addressBook }));
      return { statuses, left: after.map((object) => object.url) };
    });
  }
}

report();
