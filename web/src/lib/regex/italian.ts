// Italian fragments for the generated modifier lists, keyed like the lists: token id, relic row
// or base category and modifier. A modifier missing here is searched in English only.
import type { ItalianTable } from './data';

export const ITALIAN: ItalianTable = {
  waystone: {
    '-1430091794': { re: 'fre', num: 'b', en: { re: 'cold', num: 'b' } },
    '1023145871': { re: 'fuoco', num: 'b' },
    '1023145872': { re: 'fulm', num: 'b' },
    '-822211350': { re: 'critici', num: 'b' },
    '512338110': { re: 'ttacco', num: 'b' },
    '512338111': { re: 'lancio', num: 'b' },
    '77103355': { re: 'movim', num: 'b' },
    '-30155001': { re: 'avvelen' },
    '-30155002': { re: 'ero della vita', num: 'b' },
    '-30155003': { re: 'resistenze mas', num: 'b' },
    '90812201': { re: 'armatura', num: 'b' },
    '401': { re: 'danni dei mostri', num: 'b' },
    '402': { re: 'vita dei mostri', num: 'b' },
    '90812202': { re: 'branchi' },
  },
  tablet: {
    '700100': { re: 'quantit', num: 'b' },
    '700101': { re: 'rarit', num: 'b' },
    '700102': { re: 'mostri rari', num: 'b' },
    '700103': { re: 'mostri magici', num: 'b' },
    '700104': { re: 'esperienza', num: 'b' },
    '700105': { re: 'brecce', num: 'a' },
    '700106': { re: 'favori' },
    '700107': { re: 'breccia aggiuntiva' },
    '700108': { re: 'nebbia', num: 'b' },
    '700109': { re: 'esplosivi', num: 'a' },
  },
  relic: {
    '0': { re: 'vita mas', num: 'b' },
    '6': { re: 'movimento', num: 'b' },
    '10': { re: 'schivata', num: 'b' },
    '17': { re: 'scelta' },
    '18': { re: 'prezzi', num: 'b' },
    '30': { re: 'ima$', num: 'b', en: { re: 'to m', num: 'b' } },
  },
  item: {
    Rings: {
      '+# to maximum Life': { re: 'vita mas', side: 'b' },
      '+# to maximum Mana': { re: 'imo', side: 'b' },
      '+#% to Fire Resistance': { re: 'za al fuoco', side: 'b' },
      '+#% to Cold Resistance': { re: 'za al freddo', side: 'b' },
      '#% increased Rarity of Items found': { re: 'oggetti trovati', side: 'b' },
      'Adds # to # Physical Damage to Attacks': { re: 'fisici agli att', side: 'bb' },
    },
    Boots: {
      '#% increased Movement Speed': { re: 'movimento', side: 'a', en: { re: 'mov', side: 'b' } },
      '+# to maximum Life': { re: 'vita mas', side: 'b' },
      '+#% to Lightning Resistance': { re: 'za al fulmine', side: 'b' },
      '+# to Dexterity': { re: 'destrezza', side: 'b' },
    },
    Amulets: {
      '+# to Level of all Skills': { re: 'tutte le abilit', side: 'b' },
      '+# to Spirit': { re: 'spirito', side: 'x' },
    },
  },
};
