// @vitest-environment happy-dom
// Importing an export code of about 1 MB of planner XML (Base64, inflate, parse, read the
// build) against the XML parser alone on the same text. The build is generated here.
//   npx vitest bench --run src/lib/builds/import/decode.bench.ts
import { bench, describe } from 'vitest';
import { encodeExportCode } from './code';
import { parseBuildText } from './index';

function bigXml(): string {
  const items: string[] = [];
  const slots: string[] = [];
  for (let i = 1; i <= 1500; i++) {
    items.push(
      `<Item id="${i}">\nRarity: RARE\nItem ${i}\nRuby Ring\nItem Level: 80\n+${i % 40}% to Fire Resistance\n+${i % 30} to maximum Life\n</Item>`,
    );
    slots.push(`<Slot name="Ring ${(i % 2) + 1}" itemId="${i}"/>`);
  }
  const skills: string[] = [];
  for (let i = 0; i < 1500; i++)
    skills.push(
      `<Skill enabled="true"><Gem nameSpec="Skill ${i}" gemId="Metadata/Items/Gems/SkillGemSkill${i}" level="20"/><Gem nameSpec="Support ${i}" gemId="Metadata/Items/Gems/SupportGemSupport${i}"/></Skill>`,
    );
  const nodes = Array.from({ length: 5000 }, (_, i) => 1000 + i).join(',');
  return `<?xml version="1.0" encoding="UTF-8"?>\n<PathOfBuilding2><Build level="90" className="Ranger" ascendClassName="Deadeye"/><Skills activeSkillSet="1"><SkillSet id="1">${skills.join('')}</SkillSet></Skills><Items activeItemSet="1">${items.join('')}<ItemSet id="1">${slots.join('')}</ItemSet></Items><Tree activeSpec="1"><Spec nodes="${nodes}"/></Tree><Notes>${'note '.repeat(90_000)}</Notes></PathOfBuilding2>`;
}

const xml = bigXml();
const code = await encodeExportCode(xml);
console.log(`XML ${(xml.length / 1e6).toFixed(2)} MB, code ${(code.length / 1e6).toFixed(2)} MB`);

describe('a 1 MB build', () => {
  bench('XML parser alone (baseline)', () => {
    new DOMParser().parseFromString(xml, 'application/xml');
  });
  bench('import of its export code', async () => {
    await parseBuildText(code);
  });
});
